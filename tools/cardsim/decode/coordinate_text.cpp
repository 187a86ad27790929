// SPDX-License-Identifier: Apache-2.0
// Coordinate text (command 0x60): a text at x, y.
#include "cardsim/card_state.h"
#include "cardsim/decode/decoders.h"

namespace cardsim {

// Nine bytes come before the text. A payload that ends early throws from Reader, and DecodeFrame
// records the error.
void DecodeCoordinateText(std::span<const std::uint8_t> payload, Decoded& d) {
    d.name = "coordinate text";
    Reader r(payload);
    Check(d, "coordinate", r.u8() == 0x80, "coordinate text does not start with 80");
    const int x = static_cast<int>(r.le16());
    const int y = static_cast<int>(r.le16());
    Check(d, "coordinate", r.u8() == 0, "byte 5 is not zero");
    const std::uint8_t e1 = r.u8(), e23 = r.u8();
    const std::size_t length = r.u8();
    // A length of 5 with 3 bytes left fails here and then throws in take, so both errors are
    // listed.
    Check(d, "length", length == r.left(),
          "text length byte " + std::to_string(length) + " but " + std::to_string(r.left()) + " bytes follow");
    const auto text = r.take(length);
    d.fields["x"] = x;
    d.fields["y"] = y;
    d.fields["extra"] = Json::array();
    d.fields["extra"].push(e1);
    // The two nibbles are separate values: 3A adds 3 and then 10.
    d.fields["extra"].push(e23 >> 4);
    d.fields["extra"].push(e23 & 0xF);
    PutText(d.fields, "text", text);
    d.summary = "coordinate text at " + std::to_string(x) + "," + std::to_string(y) + ": \"" + TextOf(text) + "\"";
    // Copied, because the effect can run after d has changed or gone.
    Json stored = d.fields;
    d.effects.push_back([stored](CardState& s) {
        s.coordinateTexts.push(stored);
        // The oldest entry goes first: the 21st push drops item 0 and keeps 20.
        if (s.coordinateTexts.size() > 20) {
            Json kept = Json::array();
            for (std::size_t i = 1; i < s.coordinateTexts.size(); ++i) kept.push(s.coordinateTexts.items()[i]);
            s.coordinateTexts = std::move(kept);
        }
    });
}

}  // namespace cardsim
