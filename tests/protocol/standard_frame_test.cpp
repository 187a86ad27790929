// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "protocol/standard_frame.h"
#include "support/fake_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::HexBytes;

// Checks the standard frame byte for byte and at its size limits. A frame is a 17-byte header, the
// payload and two FF bytes. Bytes 4 to 7 hold the total length and bytes 13 to 16 the payload
// length, both low byte first: two payload bytes give 0x15 = 21 and 2.
TEST(StandardFrame, WrapsPayloadsByteExact) {
    struct Case {
        const char* name;
        Bytes payload;
        std::uint8_t command;
        std::uint8_t sub;
        Bytes expected;
    } cases[] = {
        {"empty start-playing", {}, 0x51, 0, HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF")},
        {"show page 3",
         {0x03, 0xFC},
         0x66,
         0,
         HexBytes("FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 03 FC FF FF")},
        {"voice sub-command", {0x01}, 0x68, 3, HexBytes("FE 5C 4B 89 14 00 00 00 68 03 00 00 00 01 00 00 00 01 FF FF")},
    };
    for (const auto& c : cases) {
        auto frame = BuildFrame(RecordOf(c.payload.data(), c.payload.size()), c.command, c.sub);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->bytes(), c.expected) << c.name;
    }
}

TEST(StandardFrame, LargestPayloadFillsTheRecordAndOneMoreByteIsRefused) {
    FrameRecord payload;
    Bytes fill(kMaxPayload, 0xAB);
    payload.append(fill.data(), fill.size());
    auto frame = BuildFrame(payload, 0x31, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->length, 3000);
    EXPECT_EQ(frame->data[4] | (frame->data[5] << 8), 3000);
    EXPECT_EQ(frame->data[2998], 0xFF);
    EXPECT_EQ(frame->data[2999], 0xFF);

    // The payload record still has room for this byte; it is the 19 bytes of framing that no
    // longer fit.
    payload.byte(0xAB);
    EXPECT_FALSE(BuildFrame(payload, 0x31, 0));
}

TEST(FrameRecord, AppendPastCapacityMarksOverflowAndWritesNothing) {
    FrameRecord record;
    Bytes fill(kFrameCapacity - 1, 1);
    record.append(fill.data(), fill.size());
    // One byte is free and two are needed. Neither is written, so the length stays put and the
    // overflow mark alone tells that data is missing.
    record.le16(0x1234);
    EXPECT_TRUE(record.overflowed);
    EXPECT_EQ(record.length, kFrameCapacity - 1);
    EXPECT_FALSE(BuildFrame(record, 0x31, 0));
}

}  // namespace
}  // namespace tavex
