// SPDX-License-Identifier: Apache-2.0
// The content payload the card expects for every content item: internal text,
// date-time, collected-data and queue-calling items, image fragments.
//
//   0  uid "%09d" | 9 "," | 10 head1 head2 head3 | 13 "010101991231"
//   25 block length (19 for kind '7', 14 otherwise), 32-bit LE
//   29 55 AA 00 | 32 rawByte | 33 kind | 34 switch digit | 35 option digit | 36 mark
//   37 colour digit | 38 "1" | 39 variant (16-bit)
//   41 kind '7': width/8 (16) height (16) extra1 (extra2<<4|extra3) | others: 00
//   then 00 | n + 10 (32) | data | FF 00 seq(16) partCount(16) partNo(16) 00 00 | ["-1,"]
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/command_catalogue.h"
#include "protocol/frame_record.h"

namespace tavex {

inline std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct ContentRecord {
    std::span<const std::uint8_t> data;  // text bytes without terminator, or a data block
    std::uint8_t kind = kKindInternalText;
    int width = 0;  // pixels; kind '7' only
    int height = 0;
    int uid = 0;
    int colourMode = 0;  // 1 double colour, 2 full colour, anything else single
    int head1 = 0;
    int head2 = 0;
    int head3 = 0;
    int extra1 = 0;  // kind '7' only
    int extra2 = 0;
    int extra3 = 0;
    int optionDigit = 1;
    int switchFlag = 0;
    int rawByte = 0;
    int sequenceNo = 1;
    int variant = 0;  // 0 internal text; 1 date-time and program templates; image count
    bool lastFlag = false;
    // Image fragments reuse the layout: byte 36 carries the first-fragment mark and the
    // trailer the fragment numbers. Every other item keeps these defaults.
    std::uint8_t mark = '1';
    int partCount = 1;
    int partNo = 1;
};

// Nothing when the uid is outside 0..999999999 or the record would exceed one
// FrameRecord. Whether it also fits a frame's payload is BuildFrame's check.
std::optional<FrameRecord> EncodeContentRecord(const ContentRecord& item);

}  // namespace tavex
