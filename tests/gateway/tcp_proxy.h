// SPDX-License-Identifier: Apache-2.0
// A TCP relay on loopback that a test controls, to cut a link the way networks do: it
// forwards each connection it accepts to its target, from the connecting peer's own
// address (so a card seen through it keeps its IP). Cut() stops forwarding and keeps
// both ends open (a partition: silence, no reset); HalfOpen() closes the accepting
// side and leaves the target's side open and silent (a peer that went away without a
// word reaching the target); TargetClosed() then tells whether the target has closed it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavex::test {

class TcpProxy {
public:
    TcpProxy(const std::string& listenIp, int listenPort, const std::string& targetIp, int targetPort)
        : targetIp_(targetIp), targetPort_(targetPort) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = Address(listenIp, listenPort);
        ok_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 64) == 0;
        thread_ = std::thread([this] { Relay(); });
    }
    ~TcpProxy() {
        stop_ = true;
        thread_.join();
        close(listener_);
        for (const auto& p : pairs_) {
            if (p.first >= 0) close(p.first);
            if (p.second >= 0) close(p.second);
        }
    }
    bool ok() const { return ok_; }
    void Cut() { cut_ = true; }
    void Heal() { cut_ = false; }
    void HalfOpen() { halfOpen_ = true; }
    // After HalfOpen: waits until the target closes its side of every connection.
    bool WaitTargetClosed(int timeoutMs) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return targetsOpen_ == 0; });
    }

private:
    static sockaddr_in Address(const std::string& ip, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        return a;
    }

    void Accept() {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0) return;
        const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from = peer;
        from.sin_port = 0;
        sockaddr_in to = Address(targetIp_, targetPort_);
        if (bind(upstream, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(upstream);
            close(client);
            return;
        }
        pairs_.emplace_back(client, upstream);
    }

    void Relay() {
        while (!stop_) {
            if (halfOpen_) {
                std::lock_guard<std::mutex> hold(lock_);
                targetsOpen_ = 0;
                for (auto& p : pairs_) {
                    if (p.first >= 0) close(p.first);
                    p.first = -1;
                    targetsOpen_ += p.second >= 0;
                }
                halfOpen_ = false;
                watchTargets_ = true;
                cut_ = true;
                changed_.notify_all();
            }
            if (watchTargets_) {
                // Whatever the target still sends goes nowhere; its end is what counts.
                std::vector<pollfd> fds;
                for (const auto& p : pairs_) {
                    if (p.second >= 0) fds.push_back({p.second, POLLIN, 0});
                }
                if (fds.empty() || poll(fds.data(), fds.size(), 20) <= 0) {
                    if (fds.empty()) usleep(20000);
                    continue;
                }
                for (const auto& f : fds) {
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    char buffer[4096];
                    if (read(f.fd, buffer, sizeof buffer) > 0) continue;
                    for (auto& p : pairs_) {
                        if (p.second != f.fd) continue;
                        close(p.second);
                        p.second = -1;
                        std::lock_guard<std::mutex> hold(lock_);
                        --targetsOpen_;
                        changed_.notify_all();
                    }
                }
                continue;
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            if (!cut_) {
                for (const auto& p : pairs_) {
                    fds.push_back({p.first, POLLIN, 0});
                    fds.push_back({p.second, POLLIN, 0});
                }
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) Accept();
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                auto& p = pairs_[(i - 1) / 2];
                const int from = (i % 2 == 1) ? p.first : p.second;
                const int to = (i % 2 == 1) ? p.second : p.first;
                if (from < 0 || to < 0) continue;
                char buffer[65536];
                const ssize_t n = read(from, buffer, sizeof buffer);
                if (n <= 0) {
                    close(p.first);
                    close(p.second);
                    p.first = p.second = -1;
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    sent += w;
                }
            }
            std::vector<std::pair<int, int>> open;
            for (const auto& p : pairs_) {
                if (p.first >= 0 || p.second >= 0) open.push_back(p);
            }
            if (!cut_) pairs_.swap(open);
        }
    }

    std::string targetIp_;
    int targetPort_;
    int listener_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<bool> halfOpen_{false};
    bool watchTargets_ = false;  // the relay thread's own
    std::mutex lock_;
    std::condition_variable changed_;
    int targetsOpen_ = 0;
    std::vector<std::pair<int, int>> pairs_;
    std::thread thread_;
};

}  // namespace tavex::test
