// SPDX-License-Identifier: Apache-2.0
// Bar screens: single-line serial displays with a frame format of their own (FE,
// big-endian length, XOR check), shared with the calling-service family.
//
// Content frame (c = characters per screen, v = 2c - prefixLength text cells a screen):
//   FE | address | total-2 (BE16) | 97 49 FF 55 | AA 00 | 81+powerOffSave | c | 01
//   | loopTimes or FF FF (BE16) | count (BE16) | 00 | blocks | XOR of bytes 1..end
// Block k: k (BE16) | moveIn code | stopTime | moveOut code | speed | prefixLength
//   | flashStart | flashLength | 00 00 00 | [prefix cells (mark byte, 02)] | v cells (byte, colour)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

struct BarScreenContent {
    std::string_view text;  // GBK bytes
    int address = 0;
    int colour = 1;          // 1 red, 2 green, 3 yellow; anything else is sent as 1
    int charsPerScreen = 4;  // double-byte characters one screen shows
    int loopTimes = 0;       // 0 loops for ever
    int moveIn = 0;          // move-style choices 0..8
    int moveOut = 0;
    int stopTime = 1;
    int speed = 1;
    int flashStart = 0;
    int flashLength = 0;
    int prefixLength = 0;  // cells taken by the address mark; they show only for addresses 1..19
    int powerOffSave = 0;
};

// The code a move-style choice travels as: 1 and 2 swap, 3 and 4 swap, 0 and 5..8 stay,
// anything else is 0.
std::uint8_t BarScreenMoveCode(int choice);

// Nothing when a screen has no room for text (2c - prefixLength <= 0) or the frame
// would exceed one FrameRecord. A double-byte character never straddles two screens;
// when keeping characters whole pushes text past the screens the text length asks for,
// one more screen is added, so no byte is lost.
std::optional<FrameRecord> EncodeBarScreenContent(const BarScreenContent& content);

// The 19-byte settings frame:
//   FE 01 00 11 | 97 48 | value1 | value2 | choice+1 (0/1) | level (0..7) | 00 00 | 55
//   | address | 00 if switchValue else 55 | 00 00 00 | XOR of bytes 1..17
FrameRecord EncodeBarScreenSettings(int address, int value1, int value2, int choice, int level, int switchValue);

}  // namespace tavex
