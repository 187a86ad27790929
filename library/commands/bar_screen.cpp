// SPDX-License-Identifier: Apache-2.0
#include "commands/bar_screen.h"

#include <algorithm>
#include <cstddef>

#include "commands/character_cut.h"
#include "commands/command_send.h"
#include "core/export_guard.h"
#include "core/mark_table.h"
#include "protocol/rs485_frame.h"
#include "protocol/command_catalogue.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

constexpr std::uint8_t kPrefixColour = 0x02;
constexpr std::uint8_t kSpace = 0x20;

std::uint8_t ColourCode(int colour) { return (colour >= 1 && colour <= 3) ? static_cast<std::uint8_t>(colour) : 1; }

}  // namespace

// The family's effects pass through here as well: kEffectFromRight (2) travels as 1 and
// kEffectFromTop (4) as 3.
std::uint8_t BarScreenMoveCode(int choice) {
    switch (choice) {
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
            return 4;
        case 4:
            return 3;
        case 5:
        case 6:
        case 7:
        case 8:
            return static_cast<std::uint8_t>(choice);
        default:
            return 0;
    }
}

// Writes the header with zeros for length and screen count, appends one block per screen, then
// fills in both fields and adds the check byte last.
std::optional<FrameRecord> EncodeBarScreenContent(const BarScreenContent& content) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(content.text.data());
    const std::int64_t length = static_cast<std::int64_t>(content.text.size());
    // Eight characters with a 2-cell prefix leave 14 text cells. The 64-bit arithmetic keeps a
    // huge charsPerScreen from overflowing when doubled.
    const std::int64_t cells = 2 * static_cast<std::int64_t>(content.charsPerScreen) - content.prefixLength;
    if (cells <= 0) return std::nullopt;

    // This decides only whether mark cells are written. For address 20 and a prefix of 2 the
    // blocks carry no mark, yet the text cells stay reduced by 2 and the prefixLength byte still
    // says 2.
    const bool withPrefix = content.prefixLength > 0 && content.address >= 1 && content.address <= 19;
    const std::uint8_t colour = ColourCode(content.colour);
    // A screen that scrolls straight on (moving in from the right, no stop) can show a
    // character across its edge, so only the others keep characters whole.
    const bool keepWhole = !(content.moveIn == 2 && content.stopTime == 0) && cells >= 2;

    FrameRecord frame;
    frame.byte(kFrameStart);
    frame.byte(static_cast<std::uint32_t>(content.address));
    frame.be16(0);  // total length - 2, filled in below
    frame.byte(kRs485AddressedMark);
    frame.byte(kBarScreenContent);
    for (std::uint8_t b : {0xFF, 0x55, 0xAA, 0x00}) frame.byte(b);
    frame.byte(0x81u + static_cast<std::uint32_t>(content.powerOffSave));
    frame.byte(static_cast<std::uint32_t>(content.charsPerScreen));
    frame.byte(0x01);
    // The calling family's 65535 and the choice 0 therefore give the same two bytes, FF FF.
    frame.be16(content.loopTimes == 0 ? 0xFFFF : static_cast<std::uint32_t>(content.loopTimes));
    // Counts the bytes before the field: start, address, length (2), two command bytes, four fixed
    // bytes, power-off byte, characters, 01 and loop times (2). Any change to the header above
    // must move it.
    constexpr std::size_t kCountOffset = 15;
    frame.be16(0);  // screen count, filled in below
    frame.byte(0x00);

    std::int64_t start = 0;
    std::uint32_t count = 0;
    // An empty text writes no block and leaves a screen count of 0. The ok() test ends the work
    // early once the frame has overflowed.
    while (start < length && frame.ok()) {
        ++count;
        frame.be16(count);
        frame.byte(BarScreenMoveCode(content.moveIn));
        frame.byte(static_cast<std::uint32_t>(content.stopTime));
        frame.byte(BarScreenMoveCode(content.moveOut));
        frame.byte(static_cast<std::uint32_t>(content.speed));
        frame.byte(static_cast<std::uint32_t>(content.prefixLength));
        frame.byte(static_cast<std::uint32_t>(content.flashStart));
        frame.byte(static_cast<std::uint32_t>(content.flashLength));
        frame.byte(0x00);
        frame.byte(0x00);
        frame.byte(0x00);
        if (withPrefix) {
            for (int i = 0; i < content.prefixLength && frame.ok(); ++i) {
                // Addresses count from 1 but the table's rows from 0, so address 1 reads row 0.
                frame.byte(MarkByte(content.address - 1, i));
                frame.byte(kPrefixColour);
            }
        }

        const std::int64_t end = std::min(length, start + cells);
        std::int64_t shown = end - start;
        std::int64_t next = end;
        // A character split at the screen's end is shown as a space there and starts the
        // next screen instead.
        const auto screen = content.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        // The last screen is left out because no later one could take over the byte.
        if (keepWhole && end < length && CutSplitsCharacter(screen)) {
            // With 14 cells and a text of one digit followed by eight double-byte characters, byte
            // 13 is the first half of the seventh character. Bytes 0 to 12 are shown, a space
            // fills the last cell, and the next screen starts at byte 13.
            shown = end - start - 1;
            next = end - 1;
        }
        // Runs over the cells, not the text, so a short last screen is padded with spaces and
        // every block has the same size.
        for (std::int64_t i = 0; i < cells && frame.ok(); ++i) {
            frame.byte(i < shown ? text[start + i] : kSpace);
            frame.byte(colour);
        }
        start = next;
    }

    // The +1 is the check byte still to come. One screen of 8 characters with a 2-cell mark makes
    // 18 header and 44 block bytes, so 62 + 1 - 2 = 61 is written. Both fields must be filled in
    // before the XOR, which covers them.
    frame.put_be16(2, static_cast<std::uint32_t>(frame.length + 1 - 2));
    frame.put_be16(kCountOffset, count);
    if (!AppendXorCheck(frame)) return std::nullopt;
    return frame;
}

FrameRecord EncodeBarScreenSettings(int address, int value1, int value2, int choice, int level, int switchValue) {
    FrameRecord frame;
    frame.byte(kFrameStart);
    // The address byte of this header is fixed at 01; the address argument travels further on, as
    // byte 13. The length 00 11 is 17, the 19 bytes less 2.
    for (std::uint8_t b : {0x01, 0x00, 0x11}) frame.byte(b);
    frame.byte(kRs485AddressedMark);
    frame.byte(kBarScreenSettings);
    frame.byte(static_cast<std::uint32_t>(value1));
    frame.byte(static_cast<std::uint32_t>(value2));
    // Only a choice of exactly 1 gives 02; other values are sent as 01.
    frame.byte(choice == 1 ? 0x02 : 0x01);
    frame.byte((level >= 0 && level <= 7) ? static_cast<std::uint32_t>(level) : 0);
    frame.byte(0x00);
    frame.byte(0x00);
    frame.byte(0x55);
    frame.byte(static_cast<std::uint32_t>(address));
    // Only the low byte counts, so 256 is treated like 0 and sends 55.
    frame.byte((switchValue & 0xFF) != 0 ? 0x00 : 0x55);
    frame.byte(0x00);
    frame.byte(0x00);
    frame.byte(0x00);
    AppendXorCheck(frame);
    return frame;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SetParams4BarScreen_Com(int lineType, int comPort, int baudRate, int address, int value1,
                                                 int value2, int choice, int level, int switchValue) {
    return Guarded(SendResult::Failed, [&] {
        return SendCommandCom(kRouteBarScreenSettings, {"", lineType, comPort, baudRate},
                              EncodeBarScreenSettings(address, value1, value2, choice, level, switchValue));
    });
}

TAVEX_API int TAVEX_CALL SendContent2BarScreen_Com(const char* text, int lineType, int comPort, int baudRate,
                                                   int address, int colour, int charsPerScreen, int /*totalScreens*/,
                                                   int /*subScreenNo*/, int loopTimes, int moveIn, int moveOut,
                                                   int stopTime, int speed, int flashStart, int flashLength,
                                                   int powerOffSave) {
    return Guarded(SendResult::Failed, [&] {
        // Checked before the text becomes a string_view, which must not be built from a null
        // pointer.
        if (text == nullptr) return SendResult::Failed;
        return SendCommandCom(kRouteBarScreenContent, {"", lineType, comPort, baudRate},
                              EncodeBarScreenContent({.text = text,
                                                      .address = address,
                                                      .colour = colour,
                                                      .charsPerScreen = charsPerScreen,
                                                      .loopTimes = loopTimes,
                                                      .moveIn = moveIn,
                                                      .moveOut = moveOut,
                                                      .stopTime = stopTime,
                                                      .speed = speed,
                                                      .flashStart = flashStart,
                                                      .flashLength = flashLength,
                                                      .prefixLength = 0,
                                                      .powerOffSave = powerOffSave}));
    });
}
