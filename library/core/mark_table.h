// Marks shown in front of a window's text on bar-screen displays: the circled digits
// 1 to 10 in GB2312, then "?" for windows 11 to 20.
#pragma once

#include <string_view>

namespace tavex {

inline constexpr int kMarkCount = 20;

// Entry 0..19 as stored (two bytes for the circled digits, "?" for the rest; the entry's
// terminator is part of the stored bytes, see MarkBytes).
std::string_view MarkText(int index);

// The first `length` bytes of entry `index` including its terminator, as a bar-screen
// frame copies them ("?" comes out as "?" followed by a zero byte).
unsigned char MarkByte(int index, int position);

}  // namespace tavex
