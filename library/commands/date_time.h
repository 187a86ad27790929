// SPDX-License-Identifier: Apache-2.0
// The card's notion of time: the date-time display item (a ContentRecord of kind '1'
// carrying ten packed layout values) and the clock check's payloads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "protocol/clock_text.h"
#include "protocol/frame_record.h"

namespace tavex {

// d1 .. d10 in the order the host passes them.
using DateTimeLayout = std::array<int, 10>;

// The 7-byte data block of the item:
//   d6 | d7 | d8.bit0<<7 | d9&7F | d8.bit0<<7 | d10&7F | d1<<4 | d2 | d3<<4 | d4 | d5 (low nibbles)
std::array<std::uint8_t, 7> PackDateTimeLayout(const DateTimeLayout& d);

// Nothing when the uid does not fit nine digits.
std::optional<FrameRecord> EncodeDateTimeItem(int uid, int colourMode, const DateTimeLayout& d, int head3, int rawByte,
                                              int sequenceNo, bool lastFlag);

// The RS485 clock: year % 2000, month, day, weekday, hour, minute, second, one byte each.
// Nothing gives the fallback moment 2001-01-01, weekday 1, 01:01:01.
std::array<std::uint8_t, 7> BinaryClock(const std::optional<platform::LocalTime>& time);

// "1#" + long clock text + "#": the clock-check payload.
FrameRecord TimeCheckPayload(const std::optional<platform::LocalTime>& time);

}  // namespace tavex
