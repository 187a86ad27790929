// SPDX-License-Identifier: Apache-2.0
#include "cardsim/panel/live_page.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "cardsim/panel/live_page_html.h"

namespace cardsim::panel {

struct LivePage::Impl {
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> png;
    std::string json = "{}";
    long long version = 0;
    bool stopping = false;

    void Routes();
};

void LivePage::Impl::Routes() {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kLivePageHtml, "text/html; charset=utf-8");
    });
    server.Get("/panel.png", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_header("Cache-Control", "no-store");
        res.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
    });
    server.Get("/panel.json", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_header("Cache-Control", "no-store");
        res.set_content(json, "application/json");
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider("text/event-stream", [this, sent = -1LL](std::size_t, httplib::DataSink& sink) mutable {
            std::unique_lock lock(mutex);
            // A comment now and then finds out whether the page is still there.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return version != sent || stopping; });
            if (stopping) {
                sink.done();
                return false;
            }
            std::string message = ": still here\n\n";
            if (version != sent) {
                sent = version;
                message = "data: " + std::to_string(sent) + "\n\n";
            }
            lock.unlock();
            return sink.write(message.data(), message.size());
        });
    });
}

LivePage::LivePage() : impl_(std::make_unique<Impl>()) {}

LivePage::~LivePage() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool LivePage::Start(const std::string& host, int port, std::string& error) {
    // Each open page holds one worker while it waits for news.
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    impl_->Routes();
    if (!impl_->server.bind_to_port(host, port)) {
        error = "cannot listen for the live page on " + host + ":" + std::to_string(port);
        return false;
    }
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

void LivePage::Publish(std::vector<std::uint8_t> png, std::string json) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->png = std::move(png);
        ++impl_->version;
        impl_->json = "{\"version\":" + std::to_string(impl_->version) + "," + json.substr(json.empty() ? 0 : 1);
    }
    impl_->changed.notify_all();
}

}  // namespace cardsim::panel
