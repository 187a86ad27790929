// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/event_loop.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

namespace cardsim {

std::int64_t EventLoop::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void EventLoop::Watch(int fd, short events, FdHandler handler) {
    // Watching a number again replaces its entry under a new generation, so events polled for the
    // old one are ignored.
    watched_[fd] = Watched{events, std::move(handler), ++generation_};
}

void EventLoop::Unwatch(int fd) { watched_.erase(fd); }

EventLoop::TimerId EventLoop::After(int ms, std::function<void()> action) {
    const TimerId id = nextTimer_++;
    timers_[id] = Timer{NowMs() + (ms < 0 ? 0 : ms), std::move(action)};
    return id;
}

void EventLoop::Cancel(TimerId id) { timers_.erase(id); }

bool EventLoop::Run() {
    running_ = true;
    while (running_) {
        // Timers that are due run first, in the order they fall due.
        for (;;) {
            const std::int64_t now = NowMs();
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // The strict comparison lets the lower id win a tie, so timers due at the same
                // millisecond run in the order they were made.
                if (it->second.due <= now && (due == timers_.end() || it->second.due < due->second.due)) due = it;
            }
            if (due == timers_.end()) break;
            // Taken out of the map before the call, so the action can add or cancel timers freely.
            auto action = std::move(due->second.action);
            timers_.erase(due);
            action();
            if (!running_) return true;
        }

        // With no timers, -1 makes poll wait for descriptors alone.
        int timeout = -1;
        const std::int64_t now = NowMs();
        for (const auto& [id, timer] : timers_) {
            const std::int64_t wait = timer.due > now ? timer.due - now : 0;
            if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
        }

        std::vector<pollfd> fds;
        std::vector<std::uint64_t> generations;
        for (const auto& [fd, w] : watched_) {
            fds.push_back(pollfd{fd, w.events, 0});
            generations.push_back(w.generation);
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (std::size_t i = 0; i < fds.size() && running_; ++i) {
            if (fds[i].revents == 0) continue;
            // A handler may have closed or replaced this descriptor meanwhile.
            auto found = watched_.find(fds[i].fd);
            if (found == watched_.end() || found->second.generation != generations[i]) continue;
            // A copy, because the handler may unwatch its own descriptor and destroy the stored
            // one.
            auto handler = found->second.handler;
            handler(fds[i].revents);
        }
    }
    return true;
}

}  // namespace cardsim
