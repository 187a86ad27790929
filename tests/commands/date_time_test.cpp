#include "commands/date_time.h"

#include <gtest/gtest.h>

#include "commands/test_bytes.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// Friday 15 March 2024, 14:30:05.
constexpr platform::LocalTime kFriday{2024, 3, 15, 5, 14, 30, 5};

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
    auto record = EncodeDateTimeItem(456, 0, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, 2, 0, 1, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytes(),
              Hex("30 30 30 30 30 30 34 35 36 2C 00 00 02 30 31 30 31 30 31 39 39 31 32 33 31 0E 00 00 00"
                  " 55 AA 00 00 31 32 31 31 31 31 01 00 00 00 11 00 00 00 01 00 81 81 11 11 01 FF 00 01 00"
                  " 01 00 01 00 00 00 2D 31 2C"));
}

TEST(DateTimeItem, ProgramItemsCarryTheirPosition) {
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
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{2024, 3, 17, 0, 0, 0, 0}),
              "2024031700000000");
}

TEST(ClockText, FallsBackWhenTheTimeIsUnknownOrUnprintable) {
    EXPECT_EQ(FormatClockText(ClockForm::Long, std::nullopt), "2001010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Short, std::nullopt), "01010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{12024, 3, 15, 5, 14, 30, 5}),
              "2001010101010101");
    EXPECT_EQ(FormatClockText(ClockForm::Long, platform::LocalTime{2024, -3, 15, 5, 14, 30, 5}),
              "2001010101010101");
}

TEST(ClockText, NowHasTheLongFormsShape) {
    const std::string text = FormatClockText(ClockForm::Long);
    ASSERT_EQ(text.size(), 16u);
    for (char c : text) EXPECT_TRUE(c >= '0' && c <= '9') << text;
    EXPECT_EQ(FormatClockText(ClockForm::Short).size(), 14u);
}

TEST(ClockCheck, PayloadAndBinaryClock) {
    EXPECT_EQ(TimeCheckPayload(kFriday).bytes(), test::Text("1#2024031505143005#"));
    const auto binary = BinaryClock(kFriday);
    EXPECT_EQ(Bytes(binary.begin(), binary.end()), Hex("18 03 0F 05 0E 1E 05"));
    const auto fallback = BinaryClock(std::nullopt);
    EXPECT_EQ(Bytes(fallback.begin(), fallback.end()), Hex("01 01 01 01 01 01 01"));
}

}  // namespace
}  // namespace tavex
