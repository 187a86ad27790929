// SPDX-License-Identifier: Apache-2.0
// The host's clock as the card reads it in the clock check and in the card server's
// greeting: decimal digits, year first.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tavex {

enum class ClockForm {
    Long,   // 16 digits: yyyy mm dd ww hh mm ss (weekday 00 = Sunday)
    Short,  // 14 digits: the long form without the century
};

inline constexpr const char* kFallbackClockLong = "2001010101010101";
inline constexpr const char* kFallbackClockShort = "01010101010101";

// The computer's local time as a clock text; the fixed fallback text when the system
// cannot tell the time.
std::string FormatClockText(ClockForm form);
// Same for a given time; nothing or a time whose fields do not fit their digits gives
// the fallback text.
std::string FormatClockText(ClockForm form, const std::optional<platform::LocalTime>& time);

}  // namespace tavex
