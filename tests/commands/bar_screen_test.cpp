// SPDX-License-Identifier: Apache-2.0
#include "commands/bar_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/command_traffic.h"
#include "commands/test_bytes.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Concat;
using test::Hex;

// Checks the two bar screen frames byte by byte, first straight from the encoders, then as they
// arrive at a fake card on a pseudo-terminal. The content tests start from DemoDefaults, change a
// few fields and encode; they then compare bytes at fixed offsets or let Screens split the frame
// back into its screens. Text is written as hex and Gbk turns it into a string, which has to
// outlive the encoding because the content only views it. The last two tests go through the
// exported calls instead and cover delivery and refusals.
std::string Gbk(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The demo's values around `text`. The content only views the text, so the caller keeps
// it alive (a literal, or a string that outlives the content).
BarScreenContent DemoDefaults(std::string_view text) {
    // 4 characters per screen make 8 one-byte cells, so a text of 4 bytes fills half a screen and
    // the rest is sent as spaces.
    return {.text = text,
            .address = 0,
            .colour = 1,
            .charsPerScreen = 4,
            .loopTimes = 0,
            .moveIn = 0,
            .moveOut = 0,
            .stopTime = 1,
            .speed = 1,
            .flashStart = 0,
            .flashLength = 0,
            .prefixLength = 0,
            .powerOffSave = 0};
}

struct Screen {
    std::uint16_t number;
    Bytes cells;  // text bytes as shown, colour codes left out
};

// The screens of a content frame without prefix cells, checked against the frame's own
// count and length fields.
std::vector<Screen> Screens(const FrameRecord& frame, int cellsPerScreen) {
    std::vector<Screen> screens;
    // The header takes bytes 0 to 17 and holds the screen count in bytes 15 and 16, high byte
    // first, so the first block starts at 18.
    const int count = frame.data[15] << 8 | frame.data[16];
    std::size_t at = 18;
    for (int k = 0; k < count; ++k) {
        Screen s{static_cast<std::uint16_t>(frame.data[at] << 8 | frame.data[at + 1]), {}};
        // A block opens with 12 bytes, the first two being the screen number; its cells follow.
        at += 12;
        // A cell is a text byte and a colour byte, hence the step of 2. cellsPerScreen has to
        // match the encoded content, or the next block is read from the wrong place and the size
        // check below fails.
        for (int i = 0; i < cellsPerScreen; ++i, at += 2) s.cells.push_back(frame.data[at]);
        screens.push_back(s);
    }
    // One byte, the check byte, has to be left after the last block.
    EXPECT_EQ(at + 1, frame.size()) << "blocks do not fill the frame";
    // The length field leaves out two bytes: the demo frame of 47 bytes carries 0x2D, which is 45.
    EXPECT_EQ((frame.data[2] << 8 | frame.data[3]) + 2, frame.length) << "length field";
    std::uint8_t x = 0;
    // The check byte is the XOR of the bytes between the leading FE and itself; FE is not part of
    // it.
    for (std::int32_t i = 1; i + 1 < frame.length; ++i) x ^= frame.data[i];
    EXPECT_EQ(x, frame.data[frame.length - 1]) << "check byte";
    return screens;
}

TEST(BarScreenContent, DemoDefaultsAreByteExact) {
    const std::string text = Gbk(Hex("B2 E2 CA D4"));
    auto frame = EncodeBarScreenContent(DemoDefaults(text));
    ASSERT_TRUE(frame);
    // FF FF at bytes 13 and 14 is how loopTimes 0 is sent, and byte 16 announces one screen. The
    // four text bytes are followed by four space cells, each with colour 01.
    EXPECT_EQ(frame->bytes(), Hex("FE 00 00 2D 97 49 FF 55 AA 00 81 04 01 FF FF 00 01 00"
                                  " 00 01 00 01 00 01 00 00 00 00 00 00"
                                  " B2 01 E2 01 CA 01 D4 01 20 01 20 01 20 01 20 01 39"));
}

TEST(BarScreenContent, CallingFamilyFrameWithMarkPrefix) {
    auto frame = EncodeBarScreenContent({.text = "ABC",
                                         .address = 1,
                                         .colour = 1,
                                         .charsPerScreen = 8,
                                         .loopTimes = 0,
                                         .moveIn = 0,
                                         .moveOut = 0,
                                         .stopTime = 1,
                                         .speed = 1,
                                         .flashStart = 2,
                                         .flashLength = 0,
                                         .prefixLength = 2,
                                         .powerOffSave = 0});
    ASSERT_TRUE(frame);
    // 8 characters make 16 cells. The mark takes two and "ABC" three, which leaves 11 to pad.
    Bytes padding;
    for (int i = 0; i < 11; ++i) padding.insert(padding.end(), {0x20, 0x01});
    // The mark's two cells carry 02 as their second byte although the text colour is 1. In all 18
    // + 12 + 32 + 1 = 63 bytes, sent as 0x3D (61).
    EXPECT_EQ(frame->bytes(), Concat({Hex("FE 01 00 3D 97 49 FF 55 AA 00 81 08 01 FF FF 00 01 00"
                                          " 00 01 00 01 00 01 02 02 00 00 00 00 A2 02 D9 02 41 01 42 01 43 01"),
                                      padding, Hex("71")}));
}

TEST(BarScreenContent, MarkIsLeftOutOutsideAddresses1To19) {
    auto item = DemoDefaults("AB");
    item.prefixLength = 2;
    item.charsPerScreen = 2;  // two text cells
    for (int address : {0, 20}) {
        item.address = address;
        auto frame = EncodeBarScreenContent(item);
        ASSERT_TRUE(frame);
        // Header 18, block header 12, two text cells of 2 bytes, check byte. The mark is not sent,
        // yet prefixLength still takes its two cells from the four of the screen.
        EXPECT_EQ(frame->length, 18 + 12 + 4 + 1) << address;
    }
    item.address = 12;  // "?" and its terminator
    auto frame = EncodeBarScreenContent(item);
    ASSERT_TRUE(frame);
    // Cells start at byte 30, so these four bytes are the two prefix cells.
    EXPECT_EQ(Bytes(frame->begin() + 30, frame->begin() + 34), Hex("3F 02 00 02"));
}

// A two-byte character that the end of a screen would cut moves whole to the next screen, and a
// space fills the cell it leaves. With moveIn 2 and stopTime 0 the bytes run on uncut.
TEST(BarScreenContent, DoubleByteCharactersStayWhole) {
    struct Case {
        const char* what;
        Bytes text;
        int moveIn, stopTime;
        std::vector<Bytes> screens;
    };
    // In the first case the fourth cell would get CA, the first half of CA D4. It gets 20 instead
    // and the pair opens screen 2.
    const Case cases[] = {
        {"split character moves to the next screen",
         Hex("41 B2 E2 CA D4"),
         0,
         1,
         {Hex("41 B2 E2 20"), Hex("CA D4 20 20")}},
        {"screen boundary between characters",
         Hex("B2 E2 CA D4 41 42 43"),
         0,
         1,
         {Hex("B2 E2 CA D4"), Hex("41 42 43 20")}},
        {"scrolling straight on does not split", Hex("41 B2 E2 CA D4"), 2, 0, {Hex("41 B2 E2 CA"), Hex("D4 20 20 20")}},
        {"moving in from the right with a stop still splits",
         Hex("41 B2 E2 CA D4"),
         2,
         1,
         {Hex("41 B2 E2 20"), Hex("CA D4 20 20")}},
        // Moving a character forward pushes "CA" past the two screens 8 bytes ask for:
        // a third screen carries it.
        {"push past the last screen adds a screen",
         Hex("41 B2 E2 CA D4 B2 E2 CA"),
         0,
         1,
         {Hex("41 B2 E2 20"), Hex("CA D4 B2 E2"), Hex("CA 20 20 20")}},
        {"a screen with no text after it is never split", Hex("41 B2 E2 CA"), 0, 1, {Hex("41 B2 E2 CA")}},
    };
    for (const auto& c : cases) {
        // Declared inside the loop but before item, so it lives as long as the content that views
        // it.
        const std::string text = Gbk(c.text);
        auto item = DemoDefaults(text);
        item.charsPerScreen = 2;
        item.moveIn = c.moveIn;
        item.stopTime = c.stopTime;
        auto frame = EncodeBarScreenContent(item);
        ASSERT_TRUE(frame) << c.what;
        // The 4 cells come from charsPerScreen 2 and have to change with it.
        const auto screens = Screens(*frame, 4);
        // Stops the test on a different count, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(screens.size(), c.screens.size()) << c.what;
        for (std::size_t k = 0; k < screens.size(); ++k) {
            EXPECT_EQ(screens[k].number, k + 1) << c.what;
            EXPECT_EQ(screens[k].cells, c.screens[k]) << c.what << " screen " << k + 1;
        }
    }
    // The second table case is the 59-byte frame whose length field reads 57.
    const std::string text = Gbk(Hex("B2 E2 CA D4 41 42 43"));
    auto item = DemoDefaults(text);
    item.charsPerScreen = 2;
    auto frame = EncodeBarScreenContent(item);
    ASSERT_TRUE(frame);
    // Two blocks of 12 + 8 bytes between the 18 header bytes and the check byte.
    EXPECT_EQ(frame->length, 59);
    EXPECT_EQ(frame->data[3], 57);
}

// Each case changes one field of the demo values and looks only at the bytes where that field ends
// up. Offsets 10 and 13 lie in the frame header, 20 and 22 in the first block's header, and 31 is
// the colour of the first cell.
TEST(BarScreenContent, HeaderAndBlockFieldMappings) {
    struct Case {
        const char* what;
        void (*change)(BarScreenContent&);
        std::size_t offset;
        Bytes expected;
    };
    // Values outside the known range are replaced, not refused: moveIn 9 and -1 both give code 0,
    // and colours 0 and 4 give 1.
    const Case cases[] = {
        {"move in 1 is code 2", [](BarScreenContent& c) { c.moveIn = 1; }, 20, {2}},
        {"move in 3 is code 4", [](BarScreenContent& c) { c.moveIn = 3; }, 20, {4}},
        {"move in 9 is code 0", [](BarScreenContent& c) { c.moveIn = 9; }, 20, {0}},
        {"move in -1 is code 0", [](BarScreenContent& c) { c.moveIn = -1; }, 20, {0}},
        {"move out 4 is code 3", [](BarScreenContent& c) { c.moveOut = 4; }, 22, {3}},
        {"move out 7 stays", [](BarScreenContent& c) { c.moveOut = 7; }, 22, {7}},
        {"colour 0 is sent as 1", [](BarScreenContent& c) { c.colour = 0; }, 31, {1}},
        {"colour 4 is sent as 1", [](BarScreenContent& c) { c.colour = 4; }, 31, {1}},
        {"colour 3", [](BarScreenContent& c) { c.colour = 3; }, 31, {3}},
        {"loop 3 times", [](BarScreenContent& c) { c.loopTimes = 3; }, 13, {0x00, 0x03}},
        {"keep over power loss", [](BarScreenContent& c) { c.powerOffSave = 1; }, 10, {0x82}},
    };
    const std::string text = "AB";
    for (const auto& c : cases) {
        auto item = DemoDefaults(text);
        c.change(item);
        auto frame = EncodeBarScreenContent(item);
        ASSERT_TRUE(frame) << c.what;
        // The width is taken from the expected bytes, so the two-byte loop count and the one-byte
        // fields share this check.
        EXPECT_EQ(Bytes(frame->begin() + c.offset, frame->begin() + c.offset + c.expected.size()), c.expected)
            << c.what;
    }
}

TEST(BarScreenContent, EmptyTextAndRefusals) {
    auto empty = EncodeBarScreenContent(DemoDefaults(""));
    ASSERT_TRUE(empty);
    // No text gives no screen at all, not a blank one: 18 header bytes and the check byte remain.
    EXPECT_EQ(empty->length, 19);
    EXPECT_EQ(empty->data[15], 0);
    EXPECT_EQ(empty->data[16], 0);
    EXPECT_EQ(empty->data[3], 17);

    auto item = DemoDefaults("AB");
    // Twice charsPerScreen less the prefix must leave at least one text cell. These pairs leave 0,
    // -6, 0 and -1.
    for (auto [chars, prefix] : {std::pair{0, 0}, {-3, 0}, {1, 2}, {2, 5}}) {
        item.charsPerScreen = chars;
        item.prefixLength = prefix;
        EXPECT_FALSE(EncodeBarScreenContent(item)) << chars << " " << prefix;
    }
    // One text cell per screen still makes progress (no character can be kept whole).
    item.charsPerScreen = 1;
    item.prefixLength = 1;
    const std::string text = Gbk(Hex("41 B2 E2"));
    item.text = text;
    auto narrow = EncodeBarScreenContent(item);
    ASSERT_TRUE(narrow);
    // 2 cells less a prefix of 1 leave one cell, so the 3 bytes take 3 screens.
    EXPECT_EQ(narrow->data[16], 3);
    // A frame larger than one record is refused rather than cut.
    const std::string longText(2000, 'x');
    // At 8 cells a screen, 2000 bytes need 250 blocks of 28 bytes, which is 7000 bytes before the
    // header is counted.
    auto wide = DemoDefaults(longText);
    EXPECT_FALSE(EncodeBarScreenContent(wide));
}

TEST(BarScreenSettings, FrameAndClamps) {
    EXPECT_EQ(EncodeBarScreenSettings(5, 4, 1, 1, 3, 0).bytes(),
              Hex("FE 01 00 11 97 48 04 01 02 03 00 00 55 05 55 00 00 00 CE"));
    // Settings out of range are sent as a fallback: 7 gives 01 in byte 8 and 9 gives 00 in byte 9.
    // 0x100 has a zero low byte and gives 55 in byte 14 just as 0 does, while 1 gives 00.
    const auto clamped = EncodeBarScreenSettings(5, 4, 1, 7, 9, 0x100);
    EXPECT_EQ(clamped.data[8], 0x01);
    EXPECT_EQ(clamped.data[9], 0x00);
    EXPECT_EQ(clamped.data[14], 0x55);
    EXPECT_EQ(EncodeBarScreenSettings(5, 4, 1, 0, 7, 1).data[14], 0x00);
}

using BarScreen = test::CommandTraffic;

TEST_F(BarScreen, FramesGoToTheLineAsTheyAre) {
    // The display's short acknowledgement.
    test::PtyCard pty(45, test::AlwaysReply(Hex("FE 97 00 05 00 00 31")));
    const std::string text = Gbk(Hex("B2 E2 CA D4"));
    ASSERT_EQ(SendContent2BarScreen_Com(text.c_str(), 1, 45, 9600, 0, 1, 4, 9, 9, 0, 0, 0, 1, 1, 0, 0, 0),
              SendResult::Confirmed);
    ASSERT_EQ(SetParams4BarScreen_Com(1, 45, 9600, 5, 4, 1, 1, 3, 0), SendResult::Confirmed);
    ASSERT_TRUE(pty.WaitForFrames(2));
    // The two 9s passed above leave the frame equal to the one from DemoDefaults, which has no 9
    // among its values.
    EXPECT_EQ(pty.Frames()[0], EncodeBarScreenContent(DemoDefaults(text))->bytes());
    EXPECT_EQ(pty.Frames()[1], Hex("FE 01 00 11 97 48 04 01 02 03 00 00 55 05 55 00 00 00 CE"));
}

// Both calls refuse line type 2, and the content call also refuses 0 characters per screen and a
// null text.
TEST_F(BarScreen, RefusalsLeaveThePortAlone) {
    test::PtyCard pty(46, test::Accepting());
    // Taken before the calls, so that only opens caused by them would show.
    const int opens = Opens();
    EXPECT_EQ(SendContent2BarScreen_Com("AB", 2, 46, 9600, 0, 1, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0), SendResult::Failed);
    EXPECT_EQ(SetParams4BarScreen_Com(2, 46, 9600, 5, 4, 1, 1, 3, 0), SendResult::Failed);
    EXPECT_EQ(SendContent2BarScreen_Com("AB", 1, 46, 9600, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0), SendResult::Failed);
    EXPECT_EQ(SendContent2BarScreen_Com(nullptr, 1, 46, 9600, 0, 1, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0),
              SendResult::Failed);
    EXPECT_EQ(Opens(), opens);
    EXPECT_TRUE(pty.Frames().empty());
}

}  // namespace
}  // namespace tavex
