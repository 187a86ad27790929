// SPDX-License-Identifier: Apache-2.0
// Bar screens: the content frame (screens of text cells, each cell a byte and its
// colour) and the 19-byte settings frame. Both end with an XOR check.
#include "framereader/command_table.h"
#include "framereader/payload_reader.h"
#include "framereader/gbk_text.h"

namespace framereader {
namespace {

// Decodes the two bar-screen frames into fields and a one-line summary. Each reader compares the
// XOR check first, then walks the frame once from front to back through a Reader, so the reads
// have to stay in wire order. The check folds the bytes between the first and the last and
// compares the outcome with the last: in FE 01 03 02, 01 ^ 03 = 02 matches. It needs a frame of at
// least one byte, as it reads the last one unasked.
void CheckXor(std::span<const std::uint8_t> frame, FrameReading& d) {
    std::uint8_t want = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) want ^= frame[i];
    const std::uint8_t got = frame.back();
    Check(d, "xor", want == got, "bad XOR check: " + Hex(&got, 1) + " instead of " + Hex(&want, 1));
}

// The wire code back to the host's move-style choice (1<->2, 3<->4 exchanged).
int MoveChoice(std::uint8_t code) {
    switch (code) {
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
            return 4;
        case 4:
            return 3;
        default:
            return code;
    }
}

}  // namespace

// The head takes 18 bytes, and each screen a 12-byte head and two bytes per cell. One screen of 8
// characters without a prefix is 16 cells, so 12 + 32 = 44 bytes, and the whole frame is 18 + 44 +
// 1 = 63.
void ReadBarContentFrame(std::span<const std::uint8_t> frame, FrameReading& d) {
    d.name = "bar-screen text";
    CheckXor(frame, d);
    // The XOR byte is left out of the reader, so that r.done() after the last screen means the
    // screens filled the frame exactly.
    Reader r(frame.first(frame.size() - 1));
    r.u8();
    const int address = r.u8();
    r.be16();   // length, checked by the splitter
    r.take(4);  // 97 49 FF 55
    Check(d, "bar", r.u8() == 0xAA && r.u8() == 0x00, "bytes 8..9 are not aa 00");
    const std::uint8_t save = r.u8();
    const int c = r.u8();
    Check(d, "bar", r.u8() == 0x01, "byte 12 is not 01");
    const unsigned loop = r.be16();
    const unsigned count = r.be16();
    Check(d, "bar", r.u8() == 0x00, "byte 17 is not 00");
    Check(d, "bar", save == 0x81 || save == 0x82, "power-off byte " + HexByte(save) + " is neither 81 nor 82");
    Json& f = d.fields;
    f["address"] = address;
    f["power_off_save"] = save == 0x82;
    f["chars_per_screen"] = c;
    f["loop_times"] = loop == 0xFFFF ? Json("forever") : Json(loop);
    f["screens_count"] = count;

    Json screens = Json::array();
    std::string allText;
    std::string mark;
    for (unsigned k = 1; k <= count && d.ok(); ++k) {
        Json screen = Json::object();
        const unsigned number = r.be16();
        Check(d, "bar", number == k, "screen " + std::to_string(k) + " is numbered " + std::to_string(number));
        screen["move_in"] = MoveChoice(r.u8());
        screen["stop_time"] = r.u8();
        screen["move_out"] = MoveChoice(r.u8());
        screen["speed"] = r.u8();
        const int prefixLength = r.u8();
        screen["flash_start"] = r.u8();
        screen["flash_length"] = r.u8();
        Check(d, "bar", r.u8() == 0 && r.u8() == 0 && r.u8() == 0, "screen head bytes 9..11 are not zero");
        // A full-width character takes two cells, one per GBK byte, and the prefix uses up cells
        // of the same row: 8 characters with a prefix of 4 leave 12 for text. At zero or below the
        // screen is dropped and the loop ends.
        const int cells = 2 * c - prefixLength;
        if (cells <= 0) {
            d.errors.push_back("no room for text: " + std::to_string(c) + " characters per screen, prefix " +
                               std::to_string(prefixLength));
            break;
        }
        // Mark cells are read only for addresses 1 to 19; for other addresses the prefix length
        // still shortens the text, but the text cells follow the head directly. Each screen's mark
        // replaces the one before.
        if (prefixLength > 0 && address >= 1 && address <= 19) {
            std::string prefix;
            for (int i = 0; i < prefixLength; ++i) {
                prefix += static_cast<char>(r.u8());
                Check(d, "bar", r.u8() == 0x02, "mark cell colour is not 02");
            }
            // "?" travels with a zero byte after it.
            const std::size_t end = prefix.find('\0');
            mark = GbkToUtf8(prefix.substr(0, end));
        }
        std::string text;
        int colour = -1;
        for (int i = 0; i < cells; ++i) {
            text += static_cast<char>(r.u8());
            const int cellColour = r.u8();
            // The first cell sets the screen's colour, and the later cells have to repeat it; -1
            // stands for none read yet.
            if (colour < 0) colour = cellColour;
            Check(d, "bar", cellColour == colour && colour >= 1 && colour <= 3,
                  "text cell colour " + std::to_string(cellColour) + " in screen " + std::to_string(k));
        }
        screen["colour"] = colour;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        PutText(screen, "text", bytes);
        // Joined as raw bytes and converted only after the loop, so that a two-byte character
        // split between two screens is whole again in the joined text.
        allText += text;
        screens.push_back(std::move(screen));
    }
    Check(d, "length", r.done(),
          "frame holds " + std::to_string(r.left()) + " bytes after the " + std::to_string(count) + " screen(s)");
    if (!mark.empty()) f["mark"] = mark;
    // Trailing fill spaces are layout, not text.
    while (!allText.empty() && allText.back() == ' ') allText.pop_back();
    PutText(f, "text",
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(allText.data()), allText.size()));
    f["screens"] = std::move(screens);
    d.summary =
        "bar-screen text to " + std::to_string(address) + (mark.empty() ? "" : " [" + mark + "]") + ": \"" +
        TextOf(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(allText.data()), allText.size())) +
        "\" in " + std::to_string(count) + " screen(s)";
}

// The reads below cover 18 bytes: 6 of header, 4 values, 3 fixed bytes, the address, the switch
// and 3 zeros. The 19th is the XOR byte, already compared above.
void ReadBarSettingsFrame(std::span<const std::uint8_t> frame, FrameReading& d) {
    d.name = "bar-screen settings";
    CheckXor(frame, d);
    Reader r(frame);
    const auto head = r.take(6);
    Check(d, "bar", head[1] == 0x01 && head[2] == 0x00 && head[3] == 0x11, "settings header is not fe 01 00 11 97 48");
    Json& f = d.fields;
    f["value1"] = r.u8();
    f["value2"] = r.u8();
    const int choice = r.u8();
    const int level = r.u8();
    Check(d, "bar", r.u8() == 0 && r.u8() == 0 && r.u8() == 0x55, "bytes 10..12 are not 00 00 55");
    const int address = r.u8();
    const std::uint8_t sw = r.u8();
    Check(d, "bar", r.u8() == 0 && r.u8() == 0 && r.u8() == 0, "bytes 15..17 are not zero");
    Check(d, "bar", (choice == 1 || choice == 2) && level <= 7 && (sw == 0 || sw == 0x55),
          "choice, level or switch byte out of range");
    // The wire counts the choice from 1 and the field from 0, so wire 2 is shown as 1.
    f["choice"] = choice - 1;
    f["level"] = level;
    f["address"] = address;
    // The switch is inverted on the wire: 0 is shown as 1 and 0x55 as 0.
    f["switch"] = sw == 0 ? 1 : 0;
    d.summary = "bar-screen settings for " + std::to_string(address) + ": level " + std::to_string(level) +
                ", choice " + std::to_string(choice - 1);
}

}  // namespace framereader
