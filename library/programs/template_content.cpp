// SPDX-License-Identifier: Apache-2.0
#include "programs/template_content.h"

#include "commands/content_record.h"
#include "commands/date_time.h"

namespace tavex {
namespace {

// Each value is cut to its low four bits, so a large one cannot spill into the other half: 3 and
// 18 give 0x32.
std::uint8_t Nibbles(int high, int low) {
    return static_cast<std::uint8_t>(((static_cast<unsigned>(high) & 15u) << 4) | (static_cast<unsigned>(low) & 15u));
}

// Everything program templates share: bytes 34 and 35 are '1', byte 32 is 0.
ContentRecord ProgramRecord(const TemplateItem& item, int sequenceNo, bool lastFlag) {
    ContentRecord record;
    record.kind = static_cast<std::uint8_t>(item.Kind);
    record.uid = item.Uid;
    record.colourMode = item.ColourMode;
    record.optionDigit = 1;
    record.switchFlag = 1;
    record.rawByte = 0;
    record.sequenceNo = sequenceNo;
    record.variant = 1;
    record.lastFlag = lastFlag;
    return record;
}

}  // namespace

std::array<std::uint8_t, 17> CollectedDataBlock(const TemplateItem& item) {
    // Zeroed first, so bytes 6 to 16 are sent as 0.
    std::array<std::uint8_t, 17> block{};
    block[0] = 0x01;
    // Only the low byte survives: type 258 is sent as 2.
    block[1] = static_cast<std::uint8_t>(item.TypeNo);
    block[2] = 0x01;
    block[3] = 0x01;
    block[4] = Nibbles(item.Extra[0], item.Extra[0]);
    block[5] = Nibbles(item.Extra[1], item.Extra[2]);
    return block;
}

std::array<std::uint8_t, 8> LineUpBlock(const TemplateItem& item) {
    return {static_cast<std::uint8_t>(item.LineUpFirst), Nibbles(item.Extra[1], item.Extra[2]), 0x08, 0x01, 0, 0, 0, 0};
}

std::optional<FrameRecord> EncodeTemplateContent(const TemplateItem& item, const ShowArea& area, int sequenceNo,
                                                 bool lastFlag) {
    switch (item.Kind) {
        case kTemplateInternalText: {
            ContentRecord record = ProgramRecord(item, sequenceNo, lastFlag);
            record.data = BytesOf(item.Text);
            record.width = area.Width;
            record.height = area.Height;
            record.head1 = item.HeadBytes[0];
            record.head2 = item.HeadBytes[1];
            record.head3 = item.HeadBytes[2];
            record.extra1 = item.Extra[0];
            record.extra2 = item.Extra[1];
            record.extra3 = item.Extra[2];
            record.variant = 0;
            return EncodeContentRecord(record);
        }
        case kTemplateCollectData: {
            const auto block = CollectedDataBlock(item);
            ContentRecord record = ProgramRecord(item, sequenceNo, lastFlag);
            record.data = block;
            return EncodeContentRecord(record);
        }
        case kTemplateLineUp: {
            const auto block = LineUpBlock(item);
            ContentRecord record = ProgramRecord(item, sequenceNo, lastFlag);
            record.data = block;
            record.colourMode = 0;
            record.head3 = item.HeadBytes[2];
            return EncodeContentRecord(record);
        }
        case kTemplateDateTime: {
            const auto& d = item.DateTimeValues;
            return EncodeDateTimeItem(item.Uid, item.ColourMode,
                                      {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]}, d[10], 0,
                                      sequenceNo, lastFlag);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace tavex
