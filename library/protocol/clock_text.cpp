// SPDX-License-Identifier: Apache-2.0
#include "protocol/clock_text.h"

#include <cstdio>

namespace tavex {
namespace {

bool Fits(int value, int low, int high) { return value >= low && value <= high; }

// A time whose fields cannot be written in their digits is treated like no time at all,
// so a clock text always has its full length.
bool Printable(const platform::LocalTime& t) {
    return Fits(t.year, 0, 9999) && Fits(t.month, 0, 99) && Fits(t.day, 0, 99) && Fits(t.weekday, 0, 99) &&
           Fits(t.hour, 0, 99) && Fits(t.minute, 0, 99) && Fits(t.second, 0, 99);
}

}  // namespace

std::string FormatClockText(ClockForm form, const std::optional<platform::LocalTime>& time) {
    const bool longForm = form == ClockForm::Long;
    if (!time || !Printable(*time)) return longForm ? kFallbackClockLong : kFallbackClockShort;
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", time->year, time->month, time->day, time->weekday,
                  time->hour, time->minute, time->second);
    return longForm ? std::string(text) : std::string(text + 2);
}

std::string FormatClockText(ClockForm form) {
    try {
        return FormatClockText(form, platform::local_time_now());
    } catch (...) {
        return form == ClockForm::Long ? kFallbackClockLong : kFallbackClockShort;
    }
}

}  // namespace tavex
