// SPDX-License-Identifier: Apache-2.0
// Waiting on one descriptor against a monotonic deadline, shared by sockets and serial lines.
#pragma once

#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/platform.h"

namespace tavex::platform {

inline constexpr std::int64_t kNoDeadline = -1;

inline std::int64_t deadline_after(int timeoutMs) { return monotonic_ms() + (timeoutMs > 0 ? timeoutMs : 0); }

// Milliseconds left until the deadline (never negative); -1 without a deadline.
inline int time_left(std::int64_t deadline) {
    if (deadline == kNoDeadline) return -1;
    std::int64_t left = deadline - monotonic_ms();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline. Returns the reported events, 0 when the
// deadline passed, -1 when poll itself failed. Signals only make it wait again for the
// time that is left.
inline int wait_for(int fd, short events, std::int64_t deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, time_left(deadline));
        if (ready > 0) return entry.revents;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace tavex::platform
