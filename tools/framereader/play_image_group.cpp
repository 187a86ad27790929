// SPDX-License-Identifier: Apache-2.0
// Playing a stored image group (command 0x67, RS485 code 0x35).
#include "framereader/payload_reader.h"

namespace framereader {

// Thirteen bytes are read in order: nine single bytes and two little-endian pairs. A shorter
// payload makes Reader throw PayloadError partway; a longer one fails the r.done() check. A failed
// check is recorded without stopping, so fields and summary are filled in for a bad payload too.
void ReadPlayImageGroup(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "play image group";
    Reader r(payload);
    const std::uint8_t group = r.u8();
    const std::uint8_t complement = r.u8();
    // Group 05 must be followed by FA, since 05 ^ FF is FA.
    Check(d, "complement", (group ^ 0xFF) == complement, "bad complement for the image group byte");
    const std::uint8_t flag = r.u8();
    const std::uint8_t mode = r.u8();
    Check(d, "play", r.u8() == 0, "byte 4 is not zero");
    Json& f = d.fields;
    f["group"] = group;
    // Flag values above 1 also give false here, and then fail the range check below.
    f["p9_zero"] = flag == 1;
    f["mode"] = HexByte(mode);
    f["p3"] = r.u8();
    f["p4"] = r.le16();
    f["p5"] = r.le16();
    f["p6"] = r.u8();
    f["p7"] = r.u8();
    f["p8"] = r.u8();
    Check(d, "payload", r.done(), "play payload longer than 13 bytes");
    Check(d, "play", flag <= 1 && (mode == 0x00 || mode == 0x05 || mode == 0x50), "flag or mode byte out of range");
    d.summary = "play image group " + std::to_string(group) + " (mode " + HexByte(mode) + ")";
}

}  // namespace framereader
