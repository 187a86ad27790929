// SPDX-License-Identifier: Apache-2.0
// Play and device control: start/stop playing, show page, relays, brightness.
// Every value byte travels with its complement.
#include "framereader/command_table.h"
#include "framereader/payload_reader.h"

namespace framereader {
namespace {

// Reads a value and its complement; a broken pair is a failed check.
int Pair(Reader& r, FrameReading& d, const std::string& what) {
    const std::uint8_t v = r.u8();
    const std::uint8_t c = r.u8();
    if ((v ^ 0xFF) != c) {
        Check(d, "complement", false, "bad complement for " + what + ": " + Hex(&v, 1) + " followed by " + Hex(&c, 1));
    }
    return v;
}

void ReadRelays(std::span<const std::uint8_t> payload, FrameReading& d) {
    Reader r(payload);
    Json changes = Json::array();
    bool anySwitch = false, anyDelay = false;
    std::string summary;
    for (int relay = 1; relay <= 8; ++relay) {
        const int v = Pair(r, d, "relay " + std::to_string(relay));
        if (v == 0xFF) continue;
        Json change = Json::object();
        change["relay"] = relay;
        change["value"] = HexByte(static_cast<unsigned>(v));
        if (v == 0xFC || v == 0xFD) {
            const int state = v == 0xFC ? 1 : 2;
            change["state"] = state;
            anySwitch = true;
            summary += " relay " + std::to_string(relay) + " state " + std::to_string(state);
        } else if (v >= 0xB0 && v <= 0xBF) {
            const int delay = v - 0xAF;
            change["delay"] = delay;
            anyDelay = true;
            summary += " relay " + std::to_string(relay) + " delay " + std::to_string(delay);
        } else {
            Check(d, "relay value", false,
                  "relay " + std::to_string(relay) + " value " + HexByte(static_cast<unsigned>(v)) +
                      " is neither a switch nor a delay");
        }
        changes.push_back(std::move(change));
    }
    Check(d, "payload", r.done(), "relay payload longer than 16 bytes");
    d.fields["relays"] = std::move(changes);
    d.name = anySwitch && !anyDelay   ? "relay switch"
             : anyDelay && !anySwitch ? "relay delay"
             : anySwitch && anyDelay  ? "relay switch and delay"
                                      : "relay (no relay addressed)";
    d.summary = d.name + (summary.empty() ? "" : ":" + summary);
}

}  // namespace

void ReadDeviceControl(std::uint8_t command, std::span<const std::uint8_t> payload, FrameReading& d) {
    Reader r(payload);
    switch (command) {
        case commands::kStartPlay:
            d.name = d.summary = "start playing";
            break;
        case commands::kStopPlay:
            d.name = d.summary = "stop playing";
            break;
        case commands::kPlayShowPage: {
            d.name = "play show page";
            const int page = Pair(r, d, "page");
            Check(d, "payload", r.done(), "show page payload longer than 2 bytes");
            d.fields["page"] = page;
            d.summary = "play show page " + std::to_string(page);
            break;
        }
        case commands::kRelay:
            ReadRelays(payload, d);
            break;
        case commands::kBrightness: {
            d.name = "brightness";
            const int option = Pair(r, d, "option");
            const int level = Pair(r, d, "level");
            Check(d, "payload", r.done(), "brightness payload longer than 4 bytes");
            d.fields["option"] = option;
            d.fields["level"] = level;
            d.summary = "brightness: option " + std::to_string(option) + ", level " + std::to_string(level);
            break;
        }
        default:
            break;
    }
}

}  // namespace framereader
