// SPDX-License-Identifier: Apache-2.0
#include "platform/platform.h"
#include "platform/win32/win32_headers.h"

namespace tavex::platform {

void sleep_ms(int milliseconds) {
    // Negative waits must not reach the cast: -1 would become INFINITE and never return.
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

std::int64_t monotonic_ms() { return static_cast<std::int64_t>(GetTickCount64()); }

std::optional<LocalTime> local_time_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // wDayOfWeek already counts from Sunday = 0.
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace tavex::platform
