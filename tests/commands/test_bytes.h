// SPDX-License-Identifier: Apache-2.0
// Byte strings written the way frames are read in a dump: "FE 5C 4B 89".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame_record.h"

namespace tavex::test {

using Bytes = std::vector<std::uint8_t>;

// Turns hex text and plain characters into byte vectors, joins them and prints them back, so tests
// can spell out expected frames. Hex skips whatever is not a hex digit but keeps a waiting high
// digit, so "F E" and "FE" both give 0xFE, and an unpaired last digit is dropped.
inline Bytes Hex(std::string_view text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string Dump(const Bytes& bytes) {
    std::string out;
    // Two digits, a space and the terminating zero fill the cell exactly.
    char cell[4];
    for (auto b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        out += cell;
    }
    return out;
}

}  // namespace tavex::test
