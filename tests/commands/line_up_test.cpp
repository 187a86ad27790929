// SPDX-License-Identifier: Apache-2.0
#include "commands/line_up.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_traffic.h"
#include "commands/test_bytes.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// Keeps the bytes as they are, including those from 0x80 up, so double-byte text can be written in
// hex.
std::string Raw(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Byte 2 is the text length plus 9, or plus 11 when flashing puts 1D and 1C around the colour and
// text. The last two bytes are the XOR of everything before them, split into its high and low four
// bits: 0x06 for the green line goes out as 00 06, and 0x12 for yellow as 01 02.
TEST(LineUpPayload, BytesAndCheck) {
    struct Case {
        const char* what;
        std::string text;
        int colour, flash;
        Bytes payload;
    };
    const Case cases[] = {
        {"plain", "A", 1, 0, Hex("01 00 0A 00 53 00 01 1F 41 00 07")},
        // Check 0xC6 has its top bit set: the high half keeps the sign.
        {"check value 0x80 and up", Raw(Hex("80")), 1, 0, Hex("01 00 0A 00 53 00 01 1F 80 FC 06")},
        {"flashing brackets", "A", 1, 1, Hex("01 00 0C 00 53 00 01 1D 1F 41 1C 00 00")},
        {"flash 256 is off", "A", 1, 256, Hex("01 00 0A 00 53 00 01 1F 41 00 07")},
        {"green", "A", 2, 0, Hex("01 00 0A 00 53 00 01 1E 41 00 06")},
        {"colour 3 is yellow", "A", 3, 0, Hex("01 00 0A 00 53 00 01 0A 41 01 02")},
        {"colour 0 is yellow", "A", 0, 0, Hex("01 00 0A 00 53 00 01 0A 41 01 02")},
        {"colour -1 is yellow", "A", -1, 0, Hex("01 00 0A 00 53 00 01 0A 41 01 02")},
    };
    for (const auto& c : cases) {
        auto payload = EncodeLineUp(c.text, 1, c.colour, 1, c.flash);
        ASSERT_TRUE(payload) << c.what;
        EXPECT_EQ(payload->bytes(), c.payload) << c.what << ": " << test::Dump(payload->bytes());
    }
}

// The length has to fit in one byte: 246 + 9 = 255, and with flashing 244 + 11 = 255.
TEST(LineUpPayload, LengthByteLimit) {
    EXPECT_TRUE(EncodeLineUp(std::string(246, 'x'), 1, 1, 1, 0));
    EXPECT_FALSE(EncodeLineUp(std::string(247, 'x'), 1, 1, 1, 0));
    EXPECT_TRUE(EncodeLineUp(std::string(244, 'x'), 1, 1, 1, 1));
    EXPECT_FALSE(EncodeLineUp(std::string(245, 'x'), 1, 1, 1, 1));
}

// A page size of 4 takes 8 bytes, so 20 bytes break at 8 and 16. In odd20 the double-byte
// characters start at odd offsets; offset 16 is the second half of the one begun at 15, so the
// last page starts at 15.
TEST(LineUpPaging, LastPageNeverStartsInsideACharacter) {
    const std::string gbk20 = Raw(Hex("B0A1 B0A2 B0A3 B0A4 B0A5 B0A6 B0A7 B0A8 B0A9 B0AA"));
    // 16 bytes holding one single byte: "A" shifts every later character by one.
    std::string odd20 = "A";  // appended: GCC 12 at -O3 warns falsely (-Wrestrict) about "A" + ...
    odd20 += gbk20.substr(0, 19);
    struct Case {
        const char* what;
        std::string text;
        std::size_t from;
    };
    const Case cases[] = {
        {"last partial page", gbk20, 16},
        {"exact pages give the last whole page", gbk20.substr(0, 16), 8},
        {"straddling character moves onto the last page", odd20, 15},
        {"shorter than a page", gbk20.substr(0, 5), 0},
    };
    for (const auto& c : cases) {
        auto tail = LastPage(c.text, 4);
        ASSERT_TRUE(tail) << c.what;
        EXPECT_EQ(*tail, std::string_view(c.text).substr(c.from)) << c.what;
    }
    EXPECT_FALSE(LastPage("", 4));
    EXPECT_FALSE(LastPage(gbk20, 0));
    EXPECT_FALSE(LastPage(gbk20, -2));
    // Twice this value does not fit in a 32-bit int, yet it has to count as a page longer than the
    // text.
    EXPECT_TRUE(LastPage(gbk20, 0x7FFFFFFF));
}

using LineUp = test::CommandTraffic;

TEST_F(LineUp, NetworkLinesAndPaging) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    ASSERT_EQ(SendLineUp_Net("A", card_, 1, 1, 1, 1, 0), SendResult::Confirmed);
    EXPECT_EQ(card.Datagrams().back(), test::StandardFrame(0x64, 0, Hex("01 00 0A 00 53 00 01 1F 41 00 07")));

    // 20 double-byte bytes on pages of 8: only the last 4 bytes go out.
    const std::string gbk20 = Raw(Hex("B0A1 B0A2 B0A3 B0A4 B0A5 B0A6 B0A7 B0A8 B0A9 B0AA"));
    ASSERT_EQ(SendLineUp2_Net(gbk20.c_str(), card_, 1, 1, 1, 1, 0, 4), SendResult::Confirmed);
    const Bytes line = test::PayloadOf(card.Datagrams().back());
    // Seven header bytes and the colour byte come before the text, and the two check bytes after
    // it.
    EXPECT_EQ(Bytes(line.begin() + 8, line.end() - 2), Hex("B0A9 B0AA"));
    EXPECT_EQ(line[2], 9 + 4);

    const std::string tooLong(247, 'x');
    EXPECT_EQ(SendLineUp2_Net(gbk20.c_str(), card_, 1, 1, 1, 1, 0, 0), SendResult::Failed);
    EXPECT_EQ(SendLineUp2_Net(gbk20.c_str(), card_, 1, 1, 1, 1, 0, -1), SendResult::Failed);
    EXPECT_EQ(SendLineUp2_Net("", card_, 1, 1, 1, 1, 0, 4), SendResult::Failed);
    EXPECT_EQ(SendLineUp2_Net(nullptr, card_, 1, 1, 1, 1, 0, 4), SendResult::Failed);
    EXPECT_EQ(SendLineUp_Net(tooLong.c_str(), card_, 1, 1, 1, 1, 0), SendResult::Failed);
    EXPECT_EQ(SendLineUp_Net("A", nullptr, 1, 1, 1, 1, 0), SendResult::Failed);
    EXPECT_EQ(card.Datagrams().size(), 2u);
}

TEST_F(LineUp, SerialLinesAreRs232Only) {
    test::PtyCard pty(43, test::Accepting());
    const int opens = Opens();
    EXPECT_EQ(SendLineUp_Com("A", "1", 2, 43, 9600, 1, 1, 1, 0), SendResult::Failed);
    EXPECT_EQ(Opens(), opens);
    ASSERT_EQ(SendLineUp_Com("A", "1", 1, 43, 9600, 1, 2, 7, 1), SendResult::Confirmed);
    ASSERT_TRUE(pty.WaitForFrames(1));
    EXPECT_EQ(pty.Frames().back(), test::StandardFrame(0x64, 0, Hex("07 00 0C 00 53 00 01 1D 1E 41 1C 00 07")));
}

}  // namespace
}  // namespace tavex
