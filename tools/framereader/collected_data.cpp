// SPDX-License-Identifier: Apache-2.0
// Collected data (command 0x65, RS485 code 0x37): one or more values back to back,
// each tagged with its type number.
#include "framereader/payload_reader.h"

namespace framereader {

// Splits a collected-data payload into its values and lists them in the fields and the summary. A
// value is a five-byte head, whose last byte gives the text length, and then the text; the next
// value starts right after it, so a wrong length shifts all that follow. For example 02 00 11 23
// 02 "25" is type 2 with extras 1, 2, 3 and text "25".
void ReadCollectedData(std::span<const std::uint8_t> payload, FrameReading& d) {
    Reader r(payload);
    Json values = Json::array();
    std::string summary;
    Check(d, "payload", !payload.empty(), "empty collected-data payload");
    while (!r.done()) {
        Json value = Json::object();
        const int type = r.u8();
        const std::uint8_t zero = r.u8();
        const std::uint8_t e1 = r.u8();
        const std::uint8_t e23 = r.u8();
        const std::size_t length = r.u8();
        const auto text = r.take(length);
        Check(d, "value", zero == 0, "byte 1 of a value is not zero");
        value["type_no"] = type;
        value["extra"] = Json::array();
        value["extra"].push_back(e1 & 0xF);
        value["extra"].push_back(e23 >> 4);
        value["extra"].push_back(e23 & 0xF);
        // The first extra is expected in both halves of its byte, as in 0x11; when they differ,
        // the whole byte is kept too.
        if ((e1 >> 4) != (e1 & 0xF)) value["extra1_byte"] = HexByte(e1);
        PutText(value, "text", text);
        const std::string display = TextOf(text);
        if (!summary.empty()) summary += ", ";
        summary += "type " + std::to_string(type) + " = \"" + display + "\"";
        values.push_back(std::move(value));
    }
    d.name = values.size() > 1 ? "collected data batch" : "collected data";
    d.summary = d.name + ": " + summary;
    d.fields["values"] = std::move(values);
}

}  // namespace framereader
