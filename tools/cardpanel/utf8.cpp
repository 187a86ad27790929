// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/utf8.h"

namespace cardpanel {

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> codes;
    codes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence,
        // such as a stray continuation byte.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool ok = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c >> 6) == 2;
            // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
            code = (code << 6) | (c & 0x3F);
        }
        if (!ok) {
            codes.push_back(U'\uFFFD');
            // Skips one byte, not the announced length, so what follows is not lost: E4 41 gives
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        codes.push_back(code);
        i += length;
    }
    return codes;
}

}  // namespace cardpanel
