// SPDX-License-Identifier: Apache-2.0
#include "protocol/rs485_frame.h"

#include "protocol/command_catalogue.h"
#include "protocol/crc16_modbus.h"
#include "protocol/split_text.h"

namespace tavex {

std::uint8_t LeadingNumberLowByte(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only the low 8 bits matter, so the value is kept modulo 256 and never overflows.
    unsigned value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // "300" runs 3, 30, 300 and keeps 44.
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFu;
        ++i;
    }
    // "-1" gives 255; the mask turns 256 back into 0 for "-0".
    if (negative) value = (0x100u - value) & 0xFFu;
    return static_cast<std::uint8_t>(value);
}

Rs485Address ParseRs485Address(std::string_view text) {
    Rs485Address address{};
    const auto parts = SplitText(text, "_");
    // A ninth number or a missing one sends the whole text to the else branch, so "5_6" gives
    // seven zeros and 5.
    if (parts.size() == 8) {
        for (std::size_t i = 0; i < 8; ++i) address[i] = LeadingNumberLowByte(parts[i]);
    } else {
        address[7] = LeadingNumberLowByte(text);
    }
    return address;
}

bool AppendXorCheck(FrameRecord& frame) {
    std::uint8_t x = 0;
    for (std::int32_t i = 1; i < frame.length; ++i) x ^= frame.data[static_cast<std::size_t>(i)];
    frame.byte(x);
    return frame.ok();
}

std::optional<FrameRecord> BuildRs485Frame(const FrameRecord& body, std::uint8_t code, std::string_view addressText,
                                           int p1, int p2, bool withCrc) {
    if (!body.ok()) return std::nullopt;
    const std::uint32_t m = static_cast<std::uint32_t>(body.length);
    FrameRecord frame;
    frame.byte(kFrameStart);
    frame.byte(kRs485Addressed);
    frame.be16(withCrc ? 19 + m : 14 + m);
    frame.byte(kRs485AddressedMark);
    frame.byte(code);
    frame.byte(0x00);
    for (std::uint8_t b : ParseRs485Address(addressText)) frame.byte(b);
    if (withCrc) {
        frame.byte(kRs485OptionBlock);
        frame.byte(static_cast<std::uint32_t>(p1));
        frame.byte(static_cast<std::uint32_t>(p2));
    }
    frame.append(body);
    if (withCrc && frame.ok()) {
        frame.le16(Crc16Modbus(frame.data.data() + 1, frame.size() - 1));
    }
    if (!AppendXorCheck(frame)) return std::nullopt;
    return frame;
}

std::optional<FrameRecord> BuildVoiceRs485Frame(const FrameRecord& body, std::string_view addressText) {
    if (!body.ok()) return std::nullopt;
    FrameRecord frame;
    frame.byte(kFrameStart);
    frame.byte(LeadingNumberLowByte(addressText));
    // A 10-byte body gives 17 bytes in all and announces 15.
    frame.be16(static_cast<std::uint32_t>(body.length) + 5);
    for (std::uint8_t b : kRs485Voice) frame.byte(b);
    frame.append(body);
    if (!AppendXorCheck(frame)) return std::nullopt;
    return frame;
}

}  // namespace tavex
