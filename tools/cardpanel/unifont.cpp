// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/unifont.h"

#include <fstream>

namespace cardpanel {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Drawn for every character when no font could be read, so a text still shows its extent.
Glyph BoxGlyph() {
    Glyph box;
    // Bits 14 to 9 make the top and bottom edges, columns 1 to 6; 0x4200 sets only bits 14 and 9,
    // the two sides. The width stays at the default 8.
    box.rows[2] = box.rows[13] = 0x7E00;
    for (std::size_t y = 3; y < 13; ++y) box.rows[y] = 0x4200;
    return box;
}

}  // namespace

const char* Unifont::DefaultPath() { return "/usr/share/unifont/unifont.hex"; }

// On false, code is untouched, but glyph may already hold a new width and some rows, so callers
// must use it only after true.
bool ParseHexGlyph(const std::string& line, char32_t& code, Glyph& glyph) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 6) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        const int h = HexValue(line[i]);
        if (h < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(h);
    }
    std::size_t length = line.size() - colon - 1;
    // getline strips the line feed only, so a file with CRLF line ends leaves a carriage return
    // that must not count as a digit.
    if (length > 0 && line.back() == '\r') --length;
    // Sixteen rows of two digits make a glyph 8 dots wide, sixteen of four digits one 16 wide.
    if (length != 32 && length != 64) return false;
    glyph.width = length == 32 ? 8 : 16;
    const std::size_t digitsPerRow = length / kGlyphHeight;
    for (std::size_t y = 0; y < kGlyphHeight; ++y) {
        unsigned row = 0;
        for (std::size_t i = 0; i < digitsPerRow; ++i) {
            const int h = HexValue(line[colon + 1 + y * digitsPerRow + i]);
            if (h < 0) return false;
            row = row * 16 + static_cast<unsigned>(h);
        }
        // Narrow rows move to the high byte so that bit 15 is the left-most dot at either width:
        // 0x18 becomes 0x1800, lighting columns 3 and 4.
        glyph.rows[y] = static_cast<std::uint16_t>(glyph.width == 8 ? row << 8 : row);
    }
    code = value;
    return true;
}

bool Unifont::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    // Filled apart from glyphs_, so a failed load keeps the font already in use.
    std::unordered_map<char32_t, Glyph> glyphs;
    glyphs.reserve(60000);
    char32_t code = 0;
    Glyph glyph;
    for (std::string line; std::getline(in, line);) {
        // Lines that do not parse are skipped, and a code point listed twice keeps its last glyph.
        if (ParseHexGlyph(line, code, glyph)) glyphs[code] = glyph;
    }
    if (glyphs.empty()) return false;
    glyphs_ = std::move(glyphs);
    return true;
}

// The reference points into the map or to the static box; a later successful Load() replaces the
// map, so don't hold it across one.
const Glyph& Unifont::Find(char32_t code) const {
    static const Glyph box = BoxGlyph();
    auto found = glyphs_.find(code);
    if (found != glyphs_.end()) return found->second;
    found = glyphs_.find(U'\uFFFD');
    return found != glyphs_.end() ? found->second : box;
}

}  // namespace cardpanel
