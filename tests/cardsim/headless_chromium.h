// SPDX-License-Identifier: Apache-2.0
// Debian's chromium run headless for a test, driven over its DevTools pipe (file
// descriptors 3 and 4, messages ended by a zero byte): open a page, wait for a condition
// in it, take screenshots. Stopped by its process id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace cardsim::test {

class HeadlessChromium {
public:
    // Starts the browser with a profile in `profileDir`; Open fails when it did not start.
    explicit HeadlessChromium(const std::string& profileDir) {
        int toBrowser[2], fromBrowser[2];
        if (pipe2(toBrowser, O_CLOEXEC) != 0) return;
        if (pipe2(fromBrowser, O_CLOEXEC) != 0) {
            close(toBrowser[0]);
            close(toBrowser[1]);
            return;
        }
        write_ = toBrowser[1];
        read_ = fromBrowser[0];
        tavex::test::ChildProcess::Options options;
        options.output = tavex::test::ChildProcess::Output::Discard;
        options.searchPath = true;
        options.descriptors = {{toBrowser[0], 3}, {fromBrowser[1], 4}};
        process_ = std::make_unique<tavex::test::ChildProcess>(Arguments(profileDir), options);
        close(toBrowser[0]);
        close(fromBrowser[1]);
    }

    ~HeadlessChromium() {
        if (running()) {
            Send("Browser.close", "{}", "");
            // What it still says is read and dropped, so that a full pipe never holds it up.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (process_->WaitExit(100) < 0 && running() && std::chrono::steady_clock::now() < deadline) {
                DropWhatCame();
            }
        }
        process_.reset();  // killed if it did not close
        if (write_ >= 0) close(write_);
        if (read_ >= 0) close(read_);
    }

    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Opens a tab on `url` and attaches to it; false when the browser does not answer.
    bool Open(const std::string& url, int timeoutMs) {
        if (!running()) return false;
        const auto target = Call("Target.createTarget", "{\"url\":\"" + url + "\"}", "", timeoutMs);
        const std::string targetId = target ? Field(*target, "targetId") : "";
        if (targetId.empty()) return false;
        const auto attached =
            Call("Target.attachToTarget", "{\"targetId\":\"" + targetId + "\",\"flatten\":true}", "", timeoutMs);
        session_ = attached ? Field(*attached, "sessionId") : "";
        return !session_.empty();
    }

    // Evaluates a JavaScript expression that gives true or false (a promise is awaited).
    bool Holds(const std::string& expression, int timeoutMs) {
        std::string quoted;
        for (char c : expression) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        const auto reply =
            Call("Runtime.evaluate", "{\"expression\":\"" + quoted + "\",\"awaitPromise\":true}", session_, timeoutMs);
        return reply && reply->find("\"value\":true") != std::string::npos;
    }

    // The page as PNG bytes; empty on failure.
    std::vector<std::uint8_t> Screenshot(int timeoutMs) {
        const auto reply = Call("Page.captureScreenshot", "{\"format\":\"png\"}", session_, timeoutMs);
        return reply ? Base64(Field(*reply, "data")) : std::vector<std::uint8_t>{};
    }

private:
    // Debian's chromium; its sandbox cannot start as root, and nothing may reach out to the
    // network (updates, sync, QUIC probes).
    static std::vector<std::string> Arguments(const std::string& profileDir) {
        std::vector<std::string> args = {"chromium", "--headless"};
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.insert(args.end(),
                    {"--disable-gpu", "--remote-debugging-pipe", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-quic", "--window-size=1000,600",
                     "--user-data-dir=" + profileDir, "about:blank"});
        return args;
    }

    bool running() const { return process_ && process_->pid() > 0; }

    void DropWhatCame() {
        char ignored[65536];
        pollfd p{read_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && read(read_, ignored, sizeof ignored) > 0) {
        }
    }

    int Send(const std::string& method, const std::string& params, const std::string& session) {
        const int id = ++lastId_;
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session.empty()) message += ",\"sessionId\":\"" + session + "\"";
        message += "}";
        message.push_back('\0');
        std::size_t done = 0;
        // A pipe may take only part of a long message, so writing goes on from where it stopped.
        while (done < message.size()) {
            const ssize_t n = write(write_, message.data() + done, message.size() - done);
            if (n <= 0) return -1;
            done += static_cast<std::size_t>(n);
        }
        return id;
    }

    // The reply to one call, skipping events; nothing on time-out or a closed pipe.
    std::optional<std::string> Call(const std::string& method, const std::string& params, const std::string& session,
                                    int timeoutMs) {
        const int id = Send(method, params, session);
        if (id < 0) return std::nullopt;
        const std::string mine = "{\"id\":" + std::to_string(id) + ",";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t end;
            while ((end = pending_.find('\0')) != std::string::npos) {
                std::string message = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (message.rfind(mine, 0) == 0) return message;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            pollfd p{read_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char buffer[65536];
            const ssize_t n = read(read_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The first string member of that name in a message.
    static std::string Field(const std::string& message, const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = message.find(key);
        if (at == std::string::npos) return {};
        const std::size_t start = at + key.size();
        return message.substr(start, message.find('"', start) - start);
    }

    static std::vector<std::uint8_t> Base64(const std::string& text) {
        std::vector<std::uint8_t> out;
        unsigned buffer = 0;
        int bits = 0;
        for (char c : text) {
            int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                                           : -1;
            if (v < 0) continue;
            buffer = (buffer << 6) | static_cast<unsigned>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out.push_back(static_cast<std::uint8_t>(buffer >> bits));
            }
        }
        return out;
    }

    std::unique_ptr<tavex::test::ChildProcess> process_;
    int write_ = -1;
    int read_ = -1;
    int lastId_ = 0;
    // Bytes read but not yet used, kept from one call to the next because a message may be cut
    // anywhere.
    std::string pending_;
    std::string session_;
};

}  // namespace cardsim::test
