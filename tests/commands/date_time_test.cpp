// SPDX-License-Identifier: Apache-2.0
#include "commands/date_time.h"

#include <gtest/gtest.h>

#include "commands/command_traffic.h"
#include "commands/test_bytes.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// Friday 15 March 2024, 14:30:05.
constexpr platform::LocalTime kFriday{2024, 3, 15, 5, 14, 30, 5};

// The sixth and seventh values fill the first two bytes, the ninth and tenth the next two, and the
// first five follow as half-bytes. Bit 0 of the eighth value becomes the top bit of the third and
// fourth bytes: when set, 30 gives 0x9E and 100 gives 0xE4; when clear, 0x1E and 0x64.
TEST(DateTimeItem, LayoutPacking) {
    struct Case {
        DateTimeLayout d;
        Bytes packed;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, Hex("01 00 81 81 11 11 01")},
        // Bits above each field's width are dropped.
        {{2, 3, 4, 5, 6, 7, 8, 1, 30, 100}, Hex("07 08 9E E4 23 45 06")},
        // Only bit 0 of d8 counts.
        {{2, 3, 4, 5, 6, 7, 8, 2, 30, 100}, Hex("07 08 1E 64 23 45 06")},
        {{-1, -1, -1, -1, -1, 256, -1, 3, 255, 128}, Hex("00 FF FF 80 FF FF 0F")},
    };
    for (const auto& c : cases) {
        const auto packed = PackDateTimeLayout(c.d);
        EXPECT_EQ(Bytes(packed.begin(), packed.end()), c.packed) << test::Dump(c.packed);
    }
}

TEST(DateTimeItem, RecordIsByteExact) {
    // The 11 00 00 00 before the layout counts its seven bytes plus the ten closing ones. The
    // final true adds the "-1," ending.
    auto record = EncodeDateTimeItem(456, 0, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, 2, 0, 1, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytes(),
              Hex("30 30 30 30 30 30 34 35 36 2C 00 00 02 30 31 30 31 30 31 39 39 31 32 33 31 0E 00 00 00"
                  " 55 AA 00 00 31 32 31 31 31 31 01 00 00 00 11 00 00 00 01 00 81 81 11 11 01 FF 00 01 00"
                  " 01 00 01 00 00 00 2D 31 2C"));
}

TEST(DateTimeItem, ProgramItemsCarryTheirPosition) {
    // Without the ending the record is three bytes shorter. The second argument, 2, is written as
    // the digit '3' at offset 37, and the position 3 stands at offset 56.
    auto record = EncodeDateTimeItem(456, 2, {}, 0, 0, 3, false);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->length, 64);
    EXPECT_EQ(record->data[37], '3');
    EXPECT_EQ(record->data[56], 3);
    EXPECT_FALSE(EncodeDateTimeItem(-5, 0, {}, 0, 0, 1, true));
    EXPECT_FALSE(EncodeDateTimeItem(1000000000, 0, {}, 0, 0, 1, true));
}

TEST(ClockText, FormsOfAFixedMoment) {
    EXPECT_EQ(FormatClockText(ClockForm::Long, kFriday), "2024031505143005");
    EXPECT_EQ(FormatClockText(ClockForm::Short, kFriday), "24031505143005");
    // Sunday is weekday 00.
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{2024, 3, 17, 0, 0, 0, 0}), "2024031700000000");
}

TEST(ClockText, FallsBackWhenTheTimeIsUnknownOrUnprintable) {
    EXPECT_EQ(FormatClockText(ClockForm::Long, std::nullopt), "2001010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Short, std::nullopt), "01010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{12024, 3, 15, 5, 14, 30, 5}), "2001010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{2024, -3, 15, 5, 14, 30, 5}), "2001010101010101");
}

TEST(ClockText, NowHasTheLongFormsShape) {
    const std::string text = FormatClockText(ClockForm::Long);
    ASSERT_EQ(text.size(), 16u);
    for (char c : text) EXPECT_TRUE(c >= '0' && c <= '9') << text;
    EXPECT_EQ(FormatClockText(ClockForm::Short).size(), 14u);
}

TEST(ClockCheck, PayloadAndBinaryClock) {
    EXPECT_EQ(TimeCheckPayload(kFriday).bytes(), test::Text("1#2024031505143005#"));
    // The binary clock has one byte per field in the same order, with 2024 as 24, or 0x18.
    const auto binary = BinaryClock(kFriday);
    EXPECT_EQ(Bytes(binary.begin(), binary.end()), Hex("18 03 0F 05 0E 1E 05"));
    const auto fallback = BinaryClock(std::nullopt);
    EXPECT_EQ(Bytes(fallback.begin(), fallback.end()), Hex("01 01 01 01 01 01 01"));
}

// The clock digits without the weekday, which orders moments as numbers do.
std::string Moment(const std::string& longText) { return longText.substr(0, 8) + longText.substr(10); }

using DateTime = test::CommandTraffic;

TEST_F(DateTime, ItemOverTheNetworkAndRefusals) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    ASSERT_EQ(SendDateTime_Net(card_, 1, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Confirmed);
    const Bytes frame = card.Datagrams().back();
    EXPECT_EQ(frame.size(), 86u);
    EXPECT_EQ(frame, test::StandardFrame(
                         0x31, 0, EncodeDateTimeItem(456, 0, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, 2, 0, 1, true)->bytes()));
    EXPECT_EQ(SendDateTime_Net(card_, 1, -1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Failed);
    EXPECT_EQ(SendDateTime_Net(card_, 1, 1000000000, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Failed);
    EXPECT_EQ(SendDateTime_Net(nullptr, 1, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Failed);
    EXPECT_EQ(TimeCheck_Net(nullptr, 1), SendResult::Failed);
    EXPECT_EQ(card.Datagrams().size(), 1u);
}

TEST_F(DateTime, ClockCheckCarriesTheLocalTime) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    const std::string before = FormatClockText(ClockForm::Long);
    ASSERT_EQ(TimeCheck_Net(card_, 1), SendResult::Confirmed);
    const std::string after = FormatClockText(ClockForm::Long);
    const Bytes frame = card.Datagrams().back();
    // The payload is 2 + 16 + 1 = 19 bytes, 0x13, and the frame adds 19 more, giving 38, or 0x26.
    ASSERT_EQ(frame.size(), 38u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 17), Hex("FE 5C 4B 89 26 00 00 00 63 00 00 00 00 13 00 00 00"));
    const std::string payload(frame.begin() + 17, frame.end() - 2);
    ASSERT_EQ(payload.substr(0, 2), "1#");
    ASSERT_EQ(payload.back(), '#');
    const std::string sent = payload.substr(2, 16);
    // Digit texts of equal length compare like numbers. Equality is allowed because the calls may
    // fall within one second.
    EXPECT_LE(Moment(before), Moment(sent));
    EXPECT_LE(Moment(sent), Moment(after));
}

TEST_F(DateTime, SerialFormsAndTheBinaryClock) {
    test::PtyCard pty(44, test::Accepting());
    const int opens = Opens();
    // This item is not offered on RS485, and the unchanged open count shows that it is refused
    // before the port is opened.
    EXPECT_EQ(SendDateTime_Com("1", 2, 44, 9600, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Failed);
    EXPECT_EQ(Opens(), opens);
    ASSERT_EQ(SendDateTime_Com("1", 1, 44, 9600, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), SendResult::Confirmed);

    const auto before = BinaryClock(platform::local_time_now());
    ASSERT_EQ(TimeCheck_Com("3", 2, 44, 9600), SendResult::Confirmed);
    const auto after = BinaryClock(platform::local_time_now());
    ASSERT_EQ(TimeCheck_Com("3", 1, 44, 9600), SendResult::Confirmed);
    ASSERT_TRUE(pty.WaitForFrames(3));
    const auto frames = pty.Frames();
    EXPECT_EQ(frames[0].size(), 86u);
    EXPECT_EQ(frames[0][8], 0x31);

    const Bytes& rs485 = frames[1];
    // The frame is 15 header bytes, 7 clock bytes and a check byte. Its length 0x15 leaves out the
    // first two, and the address 3 ends the header.
    ASSERT_EQ(rs485.size(), 23u);
    EXPECT_EQ(Bytes(rs485.begin(), rs485.begin() + 15), Hex("FE 98 00 15 97 34 00 00 00 00 00 00 00 00 03"));
    // The weekday at index 3 is left out; the rest compares byte by byte from the year down to the
    // second.
    auto key = [](const std::uint8_t* c) {  // year, month, day, hour, minute, second
        return Bytes{c[0], c[1], c[2], c[4], c[5], c[6]};
    };
    EXPECT_LE(key(before.data()), key(rs485.data() + 15));
    EXPECT_LE(key(rs485.data() + 15), key(after.data()));

    EXPECT_EQ(frames[2].size(), 38u);
    EXPECT_EQ(frames[2][8], 0x63);
}

}  // namespace
}  // namespace tavex
