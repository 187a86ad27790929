// SPDX-License-Identifier: Apache-2.0
// Queue-calling lines (command 0x64): window, stop time, colours and flashing, with a
// two-byte XOR check at the end.
#include "framereader/payload_reader.h"

namespace framereader {
namespace {

const char* ColourName(std::uint8_t code) {
    switch (code) {
        case 0x1F:
            return "red";
        case 0x1E:
            return "green";
        case 0x0A:
            return "yellow";
        default:
            return nullptr;
    }
}

}  // namespace

void ReadLineUp(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "queue-calling line";
    Reader r(payload);
    const int window = r.u8();
    const std::uint8_t zero1 = r.u8();
    const std::uint8_t length = r.u8();
    const std::uint8_t zero3 = r.u8();
    const std::uint8_t s = r.u8();
    const std::uint8_t zero5 = r.u8();
    const int stopTime = r.u8();
    Check(d, "line", zero1 == 0 && zero3 == 0 && s == 0x53 && zero5 == 0, "line header is not wN 00 len 00 53 00");
    Check(d, "length", length == ((payload.size() - 1) & 0xFF),
          "length byte " + std::to_string(length) + " for a payload of " + std::to_string(payload.size()) + " bytes");
    if (payload.size() < 10) {
        d.errors.push_back("line payload of " + std::to_string(payload.size()) + " bytes is too short");
        return;
    }
    std::uint8_t c = 0;
    for (std::size_t i = 0; i + 2 < payload.size(); ++i) c ^= payload[i];
    const std::uint8_t high = static_cast<std::uint8_t>(static_cast<std::int8_t>(c) >> 4);
    const std::uint8_t low = c & 0x0F;
    const std::uint8_t gotHigh = payload[payload.size() - 2], gotLow = payload[payload.size() - 1];
    Check(d, "xor", gotHigh == high && gotLow == low,
          "bad line check: " + Hex(&gotHigh, 1) + Hex(&gotLow, 1) + " instead of " + Hex(&high, 1) + Hex(&low, 1));

    auto body = payload.subspan(7, payload.size() - 9);
    bool flash = false;
    if (!body.empty() && body.front() == 0x1D && body.size() >= 2 && body.back() == 0x1C) {
        flash = true;
        body = body.subspan(1, body.size() - 2);
    }
    if (body.empty() || !ColourName(body[0])) {
        d.errors.push_back("line does not start with a colour byte");
        return;
    }
    const std::string colour = ColourName(body[0]);
    // The text keeps its inner colour changes as readable marks.
    std::string shown;
    Json pieces = Json::array();
    std::string current = colour;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= body.size(); ++i) {
        if (i == body.size() || ColourName(body[i])) {
            if (i > start) {
                Json piece = Json::object();
                piece["colour"] = current;
                PutText(piece, "text", body.subspan(start, i - start));
                shown += "{" + current + "}" + TextOf(body.subspan(start, i - start));
                pieces.push_back(std::move(piece));
            }
            if (i < body.size()) current = ColourName(body[i]);
            start = i + 1;
        }
    }
    d.fields["window"] = window;
    d.fields["stop_time"] = stopTime;
    d.fields["colour"] = colour;
    d.fields["flash"] = flash;
    PutText(d.fields, "text", body.subspan(1));
    d.fields["pieces"] = std::move(pieces);
    d.summary = "line to window " + std::to_string(window) + (flash ? " (flashing)" : "") + ": " + shown;
}

}  // namespace framereader
