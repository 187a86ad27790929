// The card's notion of time: the date-time display item (a ContentRecord of kind '1'
// carrying ten packed layout values) and the clock texts sent by the clock check and
// the server's greeting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "protocol/frame_record.h"

namespace tavex {

// d1 .. d10 in the order the host passes them.
using DateTimeLayout = std::array<int, 10>;

// The 7-byte data block of the item:
//   d6 | d7 | d8.bit0<<7 | d9&7F | d8.bit0<<7 | d10&7F | d1<<4 | d2 | d3<<4 | d4 | d5 (low nibbles)
std::array<std::uint8_t, 7> PackDateTimeLayout(const DateTimeLayout& d);

// Nothing when the uid does not fit nine digits.
std::optional<FrameRecord> EncodeDateTimeItem(int uid, int colourMode, const DateTimeLayout& d, int head3,
                                              int rawByte, int sequenceNo, bool lastFlag);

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

// The RS485 clock: year % 2000, month, day, weekday, hour, minute, second, one byte each.
// Nothing gives the fallback moment 2001-01-01, weekday 1, 01:01:01.
std::array<std::uint8_t, 7> BinaryClock(const std::optional<platform::LocalTime>& time);

// "1#" + long clock text + "#": the clock-check payload.
FrameRecord TimeCheckPayload(const std::optional<platform::LocalTime>& time);

}  // namespace tavex
