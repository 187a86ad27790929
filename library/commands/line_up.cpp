// SPDX-License-Identifier: Apache-2.0
#include "commands/line_up.h"

#include <cstdint>

#include "commands/character_cut.h"
#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

// EncodeLineUp writes this byte and kFlashOff together or not at all, which is why its length
// calculation adds two for a flashing line.
constexpr std::uint8_t kFlashOn = 0x1D;
constexpr std::uint8_t kFlashOff = 0x1C;

// A colour other than 1 or 2 falls through to yellow, so a bad value never makes the call fail.
std::uint8_t FirstColour(int colour) {
    if (colour == 1) return 0x1F;
    if (colour == 2) return 0x1E;
    return 0x0A;
}

}  // namespace

std::optional<FrameRecord> EncodeLineUp(std::string_view text, int stopTime, int colour, int windowNo, int flash) {
    // Just the low byte of flash counts: 257 flashes, 256 does not.
    const bool flashing = (flash & 0xFF) != 0;
    // This is one less than the whole payload, which is 10 bytes plus text and flash bytes. Three
    // characters of one byte without flash give 12 in a 13-byte payload. The limit below therefore
    // admits 246 bytes of text, or 244 when flashing.
    const std::size_t following = 9 + text.size() + (flashing ? 2 : 0);
    if (following > 0xFF) return std::nullopt;

    FrameRecord payload;
    payload.byte(static_cast<std::uint32_t>(windowNo));
    payload.byte(0x00);
    payload.byte(static_cast<std::uint32_t>(following));
    payload.byte(0x00);
    payload.byte(0x53);
    payload.byte(0x00);
    payload.byte(static_cast<std::uint32_t>(stopTime));
    if (flashing) payload.byte(kFlashOn);
    payload.byte(FirstColour(colour));
    payload.append(text);
    if (flashing) payload.byte(kFlashOff);

    std::uint8_t check = 0;
    // The XOR takes in every byte written so far, so it must run after the closing flash byte and
    // before either check byte is added.
    for (std::uint8_t b : payload) check ^= b;
    // The high half keeps the check's sign: 0x80..0xFF give F8..FF.
    payload.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(check) >> 4));
    // A check of A5 is sent as FA 05, and one of 35 as 03 05.
    payload.byte(check & 0x0F);
    return payload;
}

std::optional<std::string_view> LastPage(std::string_view text, int charsPerPage) {
    if (charsPerPage <= 0 || text.empty()) return std::nullopt;
    const std::size_t page = 2 * static_cast<std::size_t>(charsPerPage);
    const std::size_t pages = text.size() / page;
    if (pages == 0) return text;
    // Four characters a page make page 8, so a 20-byte text has its cut at 16 and a tail of 4
    // bytes, or 5 when a character begun at byte 15 crosses the cut. The result is a view into the
    // caller's text, not a copy.
    const std::size_t cut = pages * page;
    if (cut == text.size()) return text.substr(cut - page);
    // A character straddling the page boundary starts the last page.
    return text.substr(CutSplitsCharacter(text.substr(0, cut)) ? cut - 1 : cut);
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendLineUp_Net(const char* text, const char* ip, int netMode, int stopTime, int colour,
                                        int windowNo, int flash) {
    return Guarded(SendResult::Failed, [&] {
        // Tested first because building a string_view from a null pointer is undefined.
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        return SendCommandNet(kRouteLineUp, ip, netMode, EncodeLineUp(text, stopTime, colour, windowNo, flash));
    });
}

TAVEX_API int TAVEX_CALL SendLineUp2_Net(const char* text, const char* ip, int netMode, int stopTime, int colour,
                                         int windowNo, int flash, int charsPerPage) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        // The length limit in EncodeLineUp then applies to the tail alone, so a text too long for
        // SendLineUp_Net can still go out here.
        const auto tail = LastPage(text, charsPerPage);
        if (!tail) return SendResult::Failed;
        return SendCommandNet(kRouteLineUp, ip, netMode, EncodeLineUp(*tail, stopTime, colour, windowNo, flash));
    });
}

TAVEX_API int TAVEX_CALL SendLineUp_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                        int baudRate, int stopTime, int colour, int windowNo, int flash) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        return SendCommandCom(kRouteLineUp, {rs485Address, lineType, comPort, baudRate},
                              EncodeLineUp(text, stopTime, colour, windowNo, flash));
    });
}
