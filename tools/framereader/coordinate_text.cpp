// SPDX-License-Identifier: Apache-2.0
// Coordinate text (command 0x60): a text at x, y.
#include "framereader/payload_reader.h"

namespace framereader {

void ReadCoordinateText(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "coordinate text";
    Reader r(payload);
    Check(d, "coordinate", r.u8() == 0x80, "coordinate text does not start with 80");
    const int x = static_cast<int>(r.le16());
    const int y = static_cast<int>(r.le16());
    Check(d, "coordinate", r.u8() == 0, "byte 5 is not zero");
    const std::uint8_t e1 = r.u8(), e23 = r.u8();
    const std::size_t length = r.u8();
    Check(d, "length", length == r.left(),
          "text length byte " + std::to_string(length) + " but " + std::to_string(r.left()) + " bytes follow");
    const auto text = r.take(length);
    d.fields["x"] = x;
    d.fields["y"] = y;
    d.fields["extra"] = Json::array();
    d.fields["extra"].push_back(e1);
    d.fields["extra"].push_back(e23 >> 4);
    d.fields["extra"].push_back(e23 & 0xF);
    PutText(d.fields, "text", text);
    d.summary = "coordinate text at " + std::to_string(x) + "," + std::to_string(y) + ": \"" + TextOf(text) + "\"";
}

}  // namespace framereader
