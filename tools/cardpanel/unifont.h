// SPDX-License-Identifier: Apache-2.0
// The bitmap font the virtual card draws its texts with: Debian's unifont (8×16 and
// 16×16 glyphs for the whole Basic Multilingual Plane, GBK's characters among them),
// read at run time from the package's .hex file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace cardpanel {

inline constexpr int kGlyphHeight = 16;

struct Glyph {
    int width = 8;                                   // 8 or 16
    std::array<std::uint16_t, kGlyphHeight> rows{};  // bit 15 is the left-most dot
    bool dot(int x, int y) const { return (rows[static_cast<std::size_t>(y)] >> (15 - x)) & 1; }
};

class Unifont {
public:
    // Where Debian's unifont package puts it.
    static const char* DefaultPath();

    // Reads a .hex file ("CODE:HEX" lines); false when it cannot be read or holds no glyph.
    bool Load(const std::string& path);
    bool loaded() const { return !glyphs_.empty(); }

    // The glyph of a code point; a missing one is U+FFFD's, or a box without a font.
    const Glyph& Find(char32_t code) const;

private:
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// Parses one "CODE:HEX" line; false for anything else.
bool ParseHexGlyph(const std::string& line, char32_t& code, Glyph& glyph);

}  // namespace cardpanel
