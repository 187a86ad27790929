// SPDX-License-Identifier: Apache-2.0
#include "commands/content_record.h"

#include <cstdio>

namespace tavex {
namespace {

// Writes one content item as a flat byte record, in an order the card relies on. The small helpers
// map host integers to ASCII digits and fall back to a default digit for unknown values; for the
// switch only the low byte counts, so 256 gives '2'. The uid is checked before writing, the
// record's capacity once at the end.
std::uint8_t SwitchDigit(int switchFlag) { return (switchFlag & 0xFF) != 0 ? '1' : '2'; }

std::uint8_t OptionDigit(int optionDigit) {
    if (optionDigit == 2) return '2';
    if (optionDigit == 3) return '3';
    return '1';
}

std::uint8_t ColourDigit(int colourMode) {
    if (colourMode == 1) return '2';
    if (colourMode == 2) return '3';
    return '1';
}

}  // namespace

std::optional<FrameRecord> EncodeContentRecord(const ContentRecord& item) {
    if (item.uid < 0 || item.uid > kMaxUid) return std::nullopt;
    const bool withArea = item.kind == kKindInternalText;

    FrameRecord record;
    char uidText[16];
    // Zero padding keeps the field at nine characters: 42 becomes "000000042".
    std::snprintf(uidText, sizeof uidText, "%09d", item.uid);
    record.append(std::string_view(uidText, 9));
    record.byte(',');
    record.byte(static_cast<std::uint32_t>(item.head1));
    record.byte(static_cast<std::uint32_t>(item.head2));
    record.byte(static_cast<std::uint32_t>(item.head3));
    record.append("010101991231");
    // Counts from 55 through the 00 before the data length: 12 common bytes, then 6 + 1 for kind
    // '7' or 1 + 1 for the others.
    record.le32(withArea ? 19 : 14);
    record.byte(0x55);
    record.byte(0xAA);
    record.byte(0x00);
    record.byte(static_cast<std::uint32_t>(item.rawByte));
    record.byte(item.kind);
    record.byte(SwitchDigit(item.switchFlag));
    record.byte(OptionDigit(item.optionDigit));
    record.byte(item.mark);
    record.byte(ColourDigit(item.colourMode));
    record.byte('1');
    record.le16(static_cast<std::uint32_t>(item.variant));
    if (withArea) {
        record.le16(static_cast<std::uint32_t>(item.width / 8));
        record.le16(static_cast<std::uint32_t>(item.height));
        record.byte(static_cast<std::uint32_t>(item.extra1));
        record.byte(static_cast<std::uint32_t>(item.extra2) << 4 | static_cast<std::uint32_t>(item.extra3));
    } else {
        record.byte(0x00);
    }
    record.byte(0x00);
    // The 10 covers the trailer from FF to the closing zeros, so 5 data bytes give 15; the
    // optional "-1," is not counted.
    record.le32(static_cast<std::uint32_t>(item.data.size() + 10));
    record.append(item.data.data(), item.data.size());
    record.byte(0xFF);
    record.byte(0x00);
    record.le16(static_cast<std::uint32_t>(item.sequenceNo));
    record.le16(static_cast<std::uint32_t>(item.partCount));
    record.le16(static_cast<std::uint32_t>(item.partNo));
    record.le16(0);
    if (item.lastFlag) record.append("-1,");

    if (!record.ok()) return std::nullopt;
    return record;
}

}  // namespace tavex
