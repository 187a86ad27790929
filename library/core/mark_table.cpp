// SPDX-License-Identifier: Apache-2.0
#include "core/mark_table.h"

namespace tavex {
namespace {

// Each entry with its terminator; A2 D9 .. A2 E2 are the circled digits in GB2312.
constexpr unsigned char kMarks[kMarkCount][3] = {
    {0xA2, 0xD9, 0}, {0xA2, 0xDA, 0}, {0xA2, 0xDB, 0}, {0xA2, 0xDC, 0}, {0xA2, 0xDD, 0},
    {0xA2, 0xDE, 0}, {0xA2, 0xDF, 0}, {0xA2, 0xE0, 0}, {0xA2, 0xE1, 0}, {0xA2, 0xE2, 0},
    {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},
    {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},     {'?', 0, 0},
};

}  // namespace

std::string_view MarkText(int index) {
    if (index < 0 || index >= kMarkCount) return {};
    const char* text = reinterpret_cast<const char*>(kMarks[index]);
    return std::string_view(text);
}

unsigned char MarkByte(int index, int position) {
    if (index < 0 || index >= kMarkCount || position < 0 || position > 2) return 0;
    return kMarks[index][position];
}

}  // namespace tavex
