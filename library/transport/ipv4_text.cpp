// SPDX-License-Identifier: Apache-2.0
#include "transport/ipv4_text.h"

#include <cstdio>

namespace tavex {

std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text) {
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        unsigned value = 0;
        int digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            // Tested after each digit, so value cannot overflow: "256" fails at its third digit
            // and "0001" at its fourth, while "010" passes as decimal 10.
            if (++digits > 3 || value > 255) return std::nullopt;
            ++i;
        }
        address = (address << 8) | value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

std::string FormatDottedIpv4(std::uint32_t address) {
    // Fits the longest result, 15 characters, plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(address >> 24),
                  static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return text;
}

}  // namespace tavex
