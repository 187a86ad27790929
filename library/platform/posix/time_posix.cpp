// SPDX-License-Identifier: Apache-2.0
#include <cerrno>
#include <ctime>

#include "platform/platform.h"

namespace tavex::platform {

void sleep_ms(int milliseconds) {
    if (milliseconds <= 0) return;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal handler in the host must not shorten our pacing pauses.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Unaffected by changes to the wall clock, so differences stay meaningful.
std::int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::optional<LocalTime> local_time_now() {
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return std::nullopt;
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return std::nullopt;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace tavex::platform
