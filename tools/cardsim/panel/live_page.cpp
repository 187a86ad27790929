// SPDX-License-Identifier: Apache-2.0
// Served with GNU libmicrohttpd rather than cpp-httplib: cpp-httplib gives every open
// connection a worker thread for as long as it is open, so a few open event streams or
// idle sockets stop every other request. libmicrohttpd serves all connections from one
// epoll thread, parks an event stream that has nothing to say (suspend) until the next
// picture wakes it (resume), times idle sockets out and bounds the connections it takes.
#include "cardsim/panel/live_page.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "cardsim/panel/live_page_html.h"

namespace cardsim::panel {
namespace {

constexpr unsigned kIdleTimeoutSeconds = 10;                // a socket that sends no request is closed
constexpr auto kStillHereEvery = std::chrono::seconds(10);  // finds event pages that went away

// Room for the open files the card needs besides its connections.
constexpr rlim_t kOtherFiles = 64;

// The connections to accept: kMaxConnections, or fewer when the process may not open
// that many files (the soft limit is raised as far as the hard one allows).
unsigned ConnectionLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 256;
    const rlim_t wanted = LivePage::kMaxConnections + kOtherFiles;
    if (files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    if (files.rlim_cur >= wanted) return LivePage::kMaxConnections;
    return files.rlim_cur > 2 * kOtherFiles ? static_cast<unsigned>(files.rlim_cur - kOtherFiles) : 64;
}

}  // namespace

struct LivePage::Impl {
    // One open /events page.
    struct Stream {
        Impl* page;
        MHD_Connection* connection;
        long long sent = -1;        // the version this page was told of
        bool stillHereDue = false;  // a comment is owed to find out whether it is still there
    };

    MHD_Daemon* daemon = nullptr;
    std::mutex mutex;
    std::vector<std::uint8_t> png;
    std::string json = "{}";
    long long version = 0;
    bool stopping = false;
    std::vector<Stream*> parked;  // suspended event streams, waiting for news
    std::vector<Stream*> open;    // every event stream, for the still-here comments
    std::condition_variable wake;
    std::thread stillHere;

    // Resumes every parked stream; the mutex is held.
    void ResumeParked() {
        for (Stream* s : parked) MHD_resume_connection(s->connection);
        parked.clear();
    }

    static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char*, std::size_t*, void** context);
    static ssize_t ReadEvents(void* cls, std::uint64_t, char* buffer, std::size_t room);
    static void CloseEvents(void* cls);
};

namespace {

MHD_Result Queue(MHD_Connection* connection, unsigned status, MHD_Response* response, const char* type) {
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Response* Copy(const void* data, std::size_t size) {
    return MHD_create_response_from_buffer(size, const_cast<void*>(data), MHD_RESPMEM_MUST_COPY);
}

}  // namespace

MHD_Result LivePage::Impl::Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                  const char*, const char*, std::size_t*, void** context) {
    auto* self = static_cast<Impl*>(cls);
    // The first call only announces the request's headers; the answer comes on the second.
    if (*context == nullptr) {
        *context = self;
        return MHD_YES;
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
        static const char kNotAllowed[] = "GET only\n";
        return Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED,
                     MHD_create_response_from_buffer(sizeof kNotAllowed - 1, const_cast<char*>(kNotAllowed),
                                                     MHD_RESPMEM_PERSISTENT),
                     "text/plain");
    }
    const std::string path(url);
    if (path == "/") {
        return Queue(connection, MHD_HTTP_OK,
                     MHD_create_response_from_buffer(std::strlen(kLivePageHtml), const_cast<char*>(kLivePageHtml),
                                                     MHD_RESPMEM_PERSISTENT),
                     "text/html; charset=utf-8");
    }
    if (path == "/panel.png") {
        std::lock_guard lock(self->mutex);
        return Queue(connection, MHD_HTTP_OK, Copy(self->png.data(), self->png.size()), "image/png");
    }
    if (path == "/panel.json") {
        std::lock_guard lock(self->mutex);
        return Queue(connection, MHD_HTTP_OK, Copy(self->json.data(), self->json.size()), "application/json");
    }
    if (path == "/events") {
        auto* stream = new Stream{self, connection};
        {
            std::lock_guard lock(self->mutex);
            self->open.push_back(stream);
        }
        return Queue(
            connection, MHD_HTTP_OK,
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 256, &Impl::ReadEvents, stream, &Impl::CloseEvents),
            "text/event-stream");
    }
    static const char kNotFound[] = "not found\n";
    return Queue(
        connection, MHD_HTTP_NOT_FOUND,
        MHD_create_response_from_buffer(sizeof kNotFound - 1, const_cast<char*>(kNotFound), MHD_RESPMEM_PERSISTENT),
        "text/plain");
}

ssize_t LivePage::Impl::ReadEvents(void* cls, std::uint64_t, char* buffer, std::size_t room) {
    auto* stream = static_cast<Stream*>(cls);
    Impl* self = stream->page;
    std::lock_guard lock(self->mutex);
    if (self->stopping) return MHD_CONTENT_READER_END_OF_STREAM;
    std::string message;
    if (stream->sent != self->version) {
        stream->sent = self->version;
        message = "data: " + std::to_string(stream->sent) + "\n\n";
    } else if (stream->stillHereDue) {
        message = ": still here\n\n";
    }
    stream->stillHereDue = false;
    if (message.empty() || message.size() > room) {
        // Nothing to say: park the stream, so it costs no thread and no polling.
        self->parked.push_back(stream);
        MHD_suspend_connection(stream->connection);
        return 0;
    }
    std::memcpy(buffer, message.data(), message.size());
    return static_cast<ssize_t>(message.size());
}

void LivePage::Impl::CloseEvents(void* cls) {
    auto* stream = static_cast<Stream*>(cls);
    Impl* self = stream->page;
    {
        std::lock_guard lock(self->mutex);
        std::erase(self->open, stream);
        std::erase(self->parked, stream);
    }
    delete stream;
}

LivePage::LivePage() : impl_(std::make_unique<Impl>()) {}

LivePage::~LivePage() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        // A daemon may only stop with no connection suspended.
        impl_->ResumeParked();
    }
    impl_->wake.notify_all();
    if (impl_->stillHere.joinable()) impl_->stillHere.join();
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
}

bool LivePage::Start(const std::string& host, int port, std::string& error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "the live page needs an IPv4 address, not " + host;
        return false;
    }
    impl_->daemon = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG,
                                     static_cast<std::uint16_t>(port), nullptr, nullptr, &Impl::Answer, impl_.get(),
                                     MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_CONNECTION_LIMIT, ConnectionLimit(),
                                     MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, MHD_OPTION_END);
    if (!impl_->daemon) {
        error = "cannot listen for the live page on " + host + ":" + std::to_string(port);
        return false;
    }
    impl_->stillHere = std::thread([impl = impl_.get()] {
        std::unique_lock lock(impl->mutex);
        while (!impl->wake.wait_for(lock, kStillHereEvery, [&] { return impl->stopping; })) {
            for (Impl::Stream* s : impl->open) s->stillHereDue = true;
            impl->ResumeParked();
        }
    });
    return true;
}

void LivePage::Publish(std::vector<std::uint8_t> png, std::string json) {
    std::lock_guard lock(impl_->mutex);
    impl_->png = std::move(png);
    ++impl_->version;
    impl_->json = "{\"version\":" + std::to_string(impl_->version) + "," + json.substr(json.empty() ? 0 : 1);
    impl_->ResumeParked();
}

}  // namespace cardsim::panel
