// SPDX-License-Identifier: Apache-2.0
// Marks shown in front of a window's text on bar-screen displays: the circled digits
// 1 to 10 in GB2312, then "?" for windows 11 to 20.
#pragma once

#include <string_view>

namespace tavex {

inline constexpr int kMarkCount = 20;

// Tests only (frames copy MarkByte). Entry 0..19 without its terminator: two bytes for the circled digits, "?" for the
// rest; empty outside 0..19.
std::string_view MarkText(int index);

// Byte `position` (0..2) of entry `index` as stored, terminator included, the way a
// bar-screen frame copies the mark ("?" comes out as "?" followed by zero bytes); 0
// outside the table.
unsigned char MarkByte(int index, int position);

}  // namespace tavex
