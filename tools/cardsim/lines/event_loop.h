// SPDX-License-Identifier: Apache-2.0
// One thread serves every line: poll() over the sockets, the pseudo-terminal and a
// signal pipe, with timers for late and piecewise replies and for idle partial frames.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace cardsim {

class EventLoop {
public:
    using FdHandler = std::function<void(short revents)>;
    using TimerId = std::uint64_t;

    void Watch(int fd, short events, FdHandler handler);
    void Unwatch(int fd);

    TimerId After(int ms, std::function<void()> action);
    void Cancel(TimerId id);

    // Runs until Stop(); false when poll fails for a reason other than a signal.
    bool Run();
    void Stop() { running_ = false; }

    static std::int64_t NowMs();

private:
    struct Watched {
        short events;
        FdHandler handler;
        std::uint64_t generation;
    };
    struct Timer {
        std::int64_t due;
        std::function<void()> action;
    };

    std::map<int, Watched> watched_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    std::uint64_t generation_ = 0;
    bool running_ = false;
};

}  // namespace cardsim
