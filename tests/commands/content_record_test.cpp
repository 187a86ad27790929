// SPDX-License-Identifier: Apache-2.0
#include "commands/content_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "commands/test_bytes.h"
#include "protocol/standard_frame.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// The text "AB" in a 192 x 64 area with the display values the network demo sends.
ContentRecord DemoText() {
    // Fields not named here keep their defaults, which give the record sequence number 1 and no
    // "-1," ending.
    return {
        .data = BytesOf("AB"),
        .kind = kKindInternalText,
        .width = 192,
        .height = 64,
        .uid = 1,
        .colourMode = 0,
        .head1 = 9,
        .head2 = 1,
        .head3 = 1,
        .extra1 = 3,
        .extra2 = 1,
        .extra3 = 3,
        .optionDigit = 1,
        .switchFlag = 0,
        .rawByte = 0,
    };
}

const Bytes kDemoRecord =
    Hex("30 30 30 30 30 30 30 30 31 2C 09 01 01 30 31 30 31 30 31 39 39 31 32 33 31 13 00 00 00 55 AA 00 00"
        " 37 32 31 31 31 31 00 00 18 00 40 00 03 13 00 0C 00 00 00 41 42 FF 00 01 00 01 00 01 00 00 00");

TEST(ContentRecord, InternalTextRecordIsByteExact) {
    auto record = EncodeContentRecord(DemoText());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytes(), kDemoRecord);

    auto frame = BuildFrame(*record, 0x31, 0);
    ASSERT_TRUE(frame);
    // The record has 64 bytes and the standard frame adds 19.
    EXPECT_EQ(frame->length, 83);
}

TEST(ContentRecord, LastItemEndsWithMinusOneComma) {
    auto item = DemoText();
    item.lastFlag = true;
    auto record = EncodeContentRecord(item);
    ASSERT_TRUE(record);
    Bytes expected = kDemoRecord;
    for (char c : std::string("-1,")) expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(record->bytes(), expected);
    EXPECT_EQ(record->length, 67);
}

TEST(ContentRecord, DigitMappingsAndAreaBlock) {
    // A row changes the demo item and names the bytes expected at an offset. Values without a
    // digit of their own fall back: colour mode 7 and option 4 both give '1'. extra2 fills the
    // high half of its byte and extra3 the low one, so 2 and 7 make 0x27.
    struct Case {
        const char* what;
        void (*change)(ContentRecord&);
        std::size_t offset;
        Bytes expected;
    };
    const Case cases[] = {
        {"colour mode 1", [](ContentRecord& r) { r.colourMode = 1; }, 37, {'2'}},
        {"colour mode 2", [](ContentRecord& r) { r.colourMode = 2; }, 37, {'3'}},
        {"colour mode 7", [](ContentRecord& r) { r.colourMode = 7; }, 37, {'1'}},
        {"option 2", [](ContentRecord& r) { r.optionDigit = 2; }, 35, {'2'}},
        {"option 3", [](ContentRecord& r) { r.optionDigit = 3; }, 35, {'3'}},
        {"option 4", [](ContentRecord& r) { r.optionDigit = 4; }, 35, {'1'}},
        {"switch 1", [](ContentRecord& r) { r.switchFlag = 1; }, 34, {'1'}},
        {"switch 256 (low byte 0)", [](ContentRecord& r) { r.switchFlag = 256; }, 34, {'2'}},
        {"width 199 truncates", [](ContentRecord& r) { r.width = 199; }, 41, {24, 0}},
        {"width 7 gives 0 columns", [](ContentRecord& r) { r.width = 7; }, 41, {0, 0}},
        {"extra2 and extra3 share a byte", [](ContentRecord& r) { r.extra2 = 2, r.extra3 = 7; }, 46, {0x27}},
        {"raw byte", [](ContentRecord& r) { r.rawByte = 0x1A5; }, 32, {0xA5}},
        {"largest uid", [](ContentRecord& r) { r.uid = 999999999; }, 0, Hex("39 39 39 39 39 39 39 39 39 2C")},
        {"sequence number", [](ContentRecord& r) { r.sequenceNo = 0x0203; }, 56, {0x03, 0x02}},
    };
    for (const auto& c : cases) {
        auto item = DemoText();
        c.change(item);
        auto record = EncodeContentRecord(item);
        ASSERT_TRUE(record) << c.what;
        Bytes got(record->begin() + c.offset, record->begin() + c.offset + c.expected.size());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(ContentRecord, OtherKindsHaveNoAreaBlock) {
    const std::uint8_t block[] = {0xAA, 0xBB};
    auto record = EncodeContentRecord(
        {.data = block, .kind = kKindCollectData, .width = 192, .uid = 7, .extra1 = 3, .variant = 1});
    ASSERT_TRUE(record);
    ASSERT_EQ(record->length, 57 + 2);
    EXPECT_EQ(record->data[25], 14);
    EXPECT_EQ(record->data[33], '6');
    const Bytes tail(record->begin() + 39, record->end());
    EXPECT_EQ(tail, Hex("01 00 00 00 0C 00 00 00 AA BB FF 00 01 00 01 00 01 00 00 00"));
}

TEST(ContentRecord, RefusesWhatCannotBeWritten) {
    // The id field has nine digits and no sign, so a negative number or a tenth digit is refused.
    for (int uid : {-1, 1000000000, std::numeric_limits<int>::min()}) {
        auto item = DemoText();
        item.uid = uid;
        EXPECT_FALSE(EncodeContentRecord(item)) << uid;
    }
    // The largest text that still fits a record with its "-1," ending, and one more byte.
    std::string text(kFrameCapacity - 65, 'x');
    // The record puts 62 bytes around the text and the ending takes 3, which leaves kFrameCapacity
    // - 65 for the text.
    auto item = DemoText();
    item.lastFlag = true;
    item.data = BytesOf(text);
    auto record = EncodeContentRecord(item);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->length, kFrameCapacity);
    text.push_back('x');
    item.data = BytesOf(text);
    EXPECT_FALSE(EncodeContentRecord(item));
}

}  // namespace
}  // namespace tavex
