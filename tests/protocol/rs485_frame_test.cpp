// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "protocol/crc16_modbus.h"
#include "protocol/rs485_frame.h"
#include "protocol/split_text.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::HexBytes;

// Checks the building blocks of RS485 frames and then the frames made from them. An address text
// is parsed into eight bytes, the body is wrapped behind a header with a big-endian length, and an
// XOR byte closes the frame, preceded in the longer form by a CRC. The splitting of separated text
// is covered as well.
TEST(Crc16Modbus, PublishedCheckValue) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc16Modbus(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x4B37);
}

// Only a text of exactly eight parts fills all eight bytes. Any other is read as one number that
// stops at the first character that does not belong to it, and goes into the last byte: "1_2_3"
// gives 1. Only the low 8 bits are kept, so 300 becomes 300 - 256 = 0x2C.
TEST(Rs485Address, Table) {
    struct Case {
        const char* text;
        Rs485Address expected;
    } cases[] = {
        {"5", {0, 0, 0, 0, 0, 0, 0, 5}},
        {"1_2_3_4_5_6_7_8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1_2_3", {0, 0, 0, 0, 0, 0, 0, 1}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"300", {0, 0, 0, 0, 0, 0, 0, 0x2C}},
        {"  -1", {0, 0, 0, 0, 0, 0, 0, 0xFF}},
        {"12abc", {0, 0, 0, 0, 0, 0, 0, 12}},
        {"1__3_4_5_6_7_8", {1, 0, 3, 4, 5, 6, 7, 8}},     // an empty element reads as 0
        {"1_2_3_4_5_6_7_8_9", {0, 0, 0, 0, 0, 0, 0, 1}},  // nine parts: not an eight-part address
        // Overlong numbers keep the low 8 bits of their value: 10^20 - 1 = ...0xFFFF.
        {"99999999999999999999", {0, 0, 0, 0, 0, 0, 0, 0xFF}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRs485Address(c.text), c.expected) << '"' << c.text << '"';
}

// The length field 00 10 is 16, the 18 bytes of the frame less the first two. D7 is the XOR of
// everything from 98 to FC.
TEST(Rs485Frame, PlainShowPageFrame) {
    const Bytes body{0x03, 0xFC};
    auto frame = BuildRs485Frame(RecordOf(body.data(), body.size()), 0x36, "1", 0, 0, false);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bytes(), HexBytes("FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7"));
}

TEST(Rs485Frame, ShortVoiceFrame) {
    const Bytes body{0x01, 0x02};
    auto frame = BuildVoiceRs485Frame(RecordOf(body.data(), body.size()), "1");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bytes(), HexBytes("FE 01 00 07 99 73 01 02 EF"));
}

// With only a zero byte behind it, FE would turn the check byte into FE if it were included.
TEST(Rs485Frame, XorCheckLeavesOutTheLeadingByte) {
    FrameRecord frame = RecordOf(HexBytes("FE 00").data(), 2);
    ASSERT_TRUE(AppendXorCheck(frame));
    EXPECT_EQ(frame.bytes(), HexBytes("FE 00 00"));
}

// The body starts at byte 18, three bytes later than in the plain form, and ends at 317. The CRC
// covers bytes 1 to 317 and is stored low byte first at 318 and 319. The XOR at 320 covers the CRC
// too, so it has to be computed last.
TEST(Rs485Frame, CrcFormCarriesCrcAfterALongBodyAndXorLast) {
    FrameRecord body;
    for (int i = 0; i < 300; ++i) body.byte(static_cast<std::uint32_t>(i));
    auto frame = BuildRs485Frame(body, 0x54, "7", 1, 1, true);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->length, 21 + 300);
    const Bytes bytes = frame->bytes();
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 19 + 300);
    EXPECT_EQ(bytes[15], 0x01);
    EXPECT_EQ(bytes[16], 0x01);
    EXPECT_EQ(bytes[17], 0x01);
    const std::uint16_t crc = Crc16Modbus(bytes.data() + 1, 18 + 300 - 1);
    EXPECT_EQ(bytes[318], crc & 0xFF);
    EXPECT_EQ(bytes[319], crc >> 8);
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i) x ^= bytes[i];
    EXPECT_EQ(bytes.back(), x);
}

TEST(Rs485Frame, BodiesTooLargeForOneRecordAreRefused) {
    auto body = [](std::size_t size) {
        FrameRecord record;
        const Bytes fill(size, 0x11);
        record.append(fill.data(), fill.size());
        return record;
    };
    // The plain form adds 16 bytes and the CRC form 21, so 2984 and 2979 each fill a frame of 3000
    // bytes exactly.
    EXPECT_TRUE(BuildRs485Frame(body(2984), 0x37, "1", 0, 0, false));
    EXPECT_FALSE(BuildRs485Frame(body(2985), 0x37, "1", 0, 0, false));
    EXPECT_TRUE(BuildRs485Frame(body(2979), 0x54, "1", 1, 1, true));
    EXPECT_FALSE(BuildRs485Frame(body(2980), 0x54, "1", 1, 1, true));
}

// Empty parts at the start or in the middle are kept, but one after a final separator is dropped.
// An empty text or an empty separator gives no parts at all.
TEST(SplitText, Table) {
    using Parts = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separator;
        Parts expected;
    } cases[] = {
        {"a__b", "_", {"a", "", "b"}}, {"a_b_", "_", {"a", "b"}},     {"", "_", {}},         {"abc", "", {}},
        {"_a", "_", {"", "a"}},        {"x,,y", ",", {"x", "", "y"}}, {"one", ",", {"one"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.expected) << c.text;
}

}  // namespace
}  // namespace tavex
