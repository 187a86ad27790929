// SPDX-License-Identifier: Apache-2.0
// Window frames as they reach the serial line, byte for byte.
#include <gtest/gtest.h>

#include "calling/window_send.h"
#include "calling_fixture.h"

namespace tavex::calling_test {
namespace {

// Header and block offsets of a window frame.
constexpr std::size_t kLoopCount = 13;
// Two bytes, high byte first, so the tests read the low byte at kBlockCount + 1.
constexpr std::size_t kBlockCount = 15;
// The blocks follow the 18-byte header. The offsets below point into the first block; later ones
// lie a whole block size further on.
constexpr std::size_t kBlock = 18;
constexpr std::size_t kMoveIn = kBlock + 2;
constexpr std::size_t kStay = kBlock + 3;
constexpr std::size_t kMoveOut = kBlock + 4;
constexpr std::size_t kSpeed = kBlock + 5;
constexpr std::size_t kFlashLength = kBlock + 8;

// The reference frame has 18 header bytes, 12 of block head, 4 of mark, 14 text cells of 2 bytes
// and a check byte, 63 in all. Its length field 0x3D is 61, the size without the start byte and
// the check byte.
const Bytes kAbcToWindow1 = [] {
    Bytes frame = B({0xFE, 0x01, 0x00, 0x3D, 0x97, 0x49, 0xFF, 0x55, 0xAA, 0x00, 0x81, 0x08,
                     0x01, 0xFF, 0xFF, 0x00, 0x01, 0x00,                                      // header
                     0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00,  // block head
                     0xA2, 0x02, 0xD9, 0x02,                                                  // mark ①
                     0x41, 0x01, 0x42, 0x01, 0x43, 0x01});
    // Fills the block: three letters plus eleven spaces make 14 cells.
    for (int i = 0; i < 11; ++i) frame.insert(frame.end(), {0x20, 0x01});
    frame.push_back(0x71);
    return frame;
}();

// The text cells of block `index` (0-based) of a frame whose blocks are `blockSize` long.
Bytes TextOfBlock(const Bytes& frame, std::size_t index, std::size_t blockSize, std::size_t headSize) {
    Bytes text;
    const std::size_t begin = kBlock + index * blockSize + headSize;
    // Each cell is a character byte followed by an attribute byte, so stepping by two collects the
    // characters alone.
    for (std::size_t i = begin; i < kBlock + (index + 1) * blockSize; i += 2) text.push_back(frame[i]);
    return text;
}

void ExpectWellFormed(const Bytes& frame) {
    // Guards the indexing below. A fatal failure leaves just this helper; the calling test goes
    // on.
    ASSERT_GE(frame.size(), 19u);
    EXPECT_EQ(frame[0], 0xFE);
    EXPECT_EQ((frame[2] << 8 | frame[3]), static_cast<int>(frame.size()) - 2);
    // The check byte is the XOR of everything between the start byte and itself, so neither end is
    // included.
    EXPECT_EQ(frame.back(), XorOf(frame, 1, frame.size() - 1));
}

class WindowFrameTest : public CallingTest {
protected:
    void SetUp() override {
        // The base has to run first: it maps the port and closes any line, and OpenLine depends on
        // that mapping.
        CallingTest::SetUp();
        OpenLine();
    }
    Bytes Send(const std::string& text, int ledNo = 1) {
        // The result is dropped because no reply is queued and the call returns 1 even when the
        // frame went out. For a refused text, ReadFrame waits out its deadline and returns an
        // empty frame.
        SendStrToLed(2, ledNo, "L1", 0, 0, text.c_str());
        return pty_.ReadFrame();
    }
};

TEST_F(WindowFrameTest, AbcToWindowOneWithInitialSettings) { EXPECT_EQ(Send("ABC"), kAbcToWindow1); }

TEST_F(WindowFrameTest, WindowsElevenToNineteenShowQuestionMarkAndZero) {
    Bytes expected = kAbcToWindow1;
    expected[1] = 12;
    // Offsets 30 and 32 are the character bytes of the two mark cells; their attribute bytes at 31
    // and 33 stay as they are.
    expected[30] = '?';
    expected[32] = 0x00;
    expected.back() = XorOf(expected, 1, expected.size() - 1);
    EXPECT_EQ(Send("ABC", 12), expected);
}

TEST_F(WindowFrameTest, WindowsOutsideOneToNineteenCarryNoMark) {
    for (int ledNo : {0, 20, 25}) {
        const Bytes frame = Send("ABC", ledNo);
        ExpectWellFormed(frame);
        // Four bytes fewer than the usual 63, because the two mark cells are left out and the text
        // starts right after the 12-byte block head.
        EXPECT_EQ(frame.size(), 59u) << ledNo;
        EXPECT_EQ(frame[1], ledNo);
        EXPECT_EQ(frame[kBlock + 6], 0x02) << "mark length stays in the block head";
        EXPECT_EQ(Bytes(frame.begin() + kBlock + 12, frame.begin() + kBlock + 18),
                  B({0x41, 0x01, 0x42, 0x01, 0x43, 0x01}));
    }
}

TEST_F(WindowFrameTest, EmptyTextHasNoBlocks) {
    Bytes expected =
        B({0xFE, 0x01, 0x00, 0x11, 0x97, 0x49, 0xFF, 0x55, 0xAA, 0x00, 0x81, 0x08, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    // Computed before the byte is appended, so the current size is the end of the range. The
    // finished frame has 19 bytes and its length field says 0x11, which is 17.
    expected.push_back(XorOf(expected, 1, expected.size()));
    EXPECT_EQ(Send(""), expected);
}

TEST_F(WindowFrameTest, SeventeenBytesMakeTwoBlocks) {
    const Bytes frame = Send("ABCDEFGHIJKLMNOPQ");
    ExpectWellFormed(frame);
    // With 8 modules a block is 4 * (8 + 3) = 44 bytes and holds 8 * 2 - 2 = 14 characters, so 17
    // bytes split into 14 and 3.
    ASSERT_EQ(frame.size(), 19u + 2 * 44);
    EXPECT_EQ(frame[kBlockCount + 1], 2);
    EXPECT_EQ(frame[kBlock + 44 + 1], 2) << "second block number";
    EXPECT_EQ(TextOfBlock(frame, 0, 44, 16), BytesOf("ABCDEFGHIJKLMN"));
    EXPECT_EQ(TextOfBlock(frame, 1, 44, 16), BytesOf("OPQ           "));
}

TEST_F(WindowFrameTest, DoubleByteCharacterIsNotCutAtABlockBoundary) {
    const Bytes frame = Send("ABCDEFGHIJKLM\xB2\xE2");
    ExpectWellFormed(frame);
    ASSERT_EQ(frame.size(), 19u + 2 * 44);
    // The first byte of the character would take the 14th cell and the second would fall into the
    // next block. A space fills the cell and the whole character moves on.
    EXPECT_EQ(TextOfBlock(frame, 0, 44, 16), BytesOf("ABCDEFGHIJKLM "));
    EXPECT_EQ(TextOfBlock(frame, 1, 44, 16), BytesOf("\xB2\xE2            "));
}

TEST_F(WindowFrameTest, TextPushedPastTheLastBlockGetsOneMoreBlock) {
    // 28 bytes ask for two blocks; keeping the character whole pushes the last byte out.
    const Bytes frame = Send("ABCDEFGHIJKLM\xB2\xE2NOPQRSTUVWXYZ");
    ExpectWellFormed(frame);
    ASSERT_EQ(frame.size(), 19u + 3 * 44);
    EXPECT_EQ(frame[kBlockCount + 1], 3);
    EXPECT_EQ(TextOfBlock(frame, 0, 44, 16), BytesOf("ABCDEFGHIJKLM "));
    // The moved character and twelve letters fill all 14 cells, which leaves Z for a third block.
    EXPECT_EQ(TextOfBlock(frame, 1, 44, 16), BytesOf("\xB2\xE2NOPQRSTUVWXY"));
    EXPECT_EQ(TextOfBlock(frame, 2, 44, 16), BytesOf("Z             "));
}

TEST_F(WindowFrameTest, FlashPlaysOnceOnTheNextTextOnly) {
    ASSERT_EQ(SetLedShowStyle(2, "L1", 3, 0, 1, 0), 0);
    const Bytes first = Send("A101");
    const Bytes second = Send("A102");
    ExpectWellFormed(first);
    ExpectWellFormed(second);

    EXPECT_EQ(first[kMoveIn], 0);
    EXPECT_EQ(first[kMoveOut], 0);
    EXPECT_EQ(first[kStay], 255);
    EXPECT_EQ(first[kSpeed], 3);
    EXPECT_EQ(Bytes(first.begin() + kLoopCount, first.begin() + kLoopCount + 2), B({0x00, 0x01}));
    EXPECT_EQ(first[kFlashLength], 4);

    // Only the flash length is gone: stay time 255 and loop count 1 remain in force until the
    // style is set again.
    EXPECT_EQ(second[kStay], 255);
    EXPECT_EQ(second[kFlashLength], 0);
    EXPECT_EQ(Bytes(second.begin() + kLoopCount, second.begin() + kLoopCount + 2), B({0x00, 0x01}));
}

TEST_F(WindowFrameTest, StylesTravelAsEffectCodes) {
    struct Case {
        int in;
        int moveCode;
        int stay;
    };
    // In 2 and In 3 share move code 1 and are told apart by the stay byte, and In 4 is sent as
    // code 3. The unknown 9 travels like 0.
    for (const Case c : {Case{0, 0, 1}, Case{2, 1, 1}, Case{3, 1, 0}, Case{4, 3, 0}, Case{9, 0, 1}}) {
        ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, c.in, 0), 0);
        const Bytes frame = Send("AB");
        ExpectWellFormed(frame);
        EXPECT_EQ(frame[kMoveIn], c.moveCode) << "In " << c.in;
        EXPECT_EQ(frame[kMoveOut], c.moveCode) << "In " << c.in;
        EXPECT_EQ(frame[kStay], c.stay) << "In " << c.in;
        EXPECT_EQ(Bytes(frame.begin() + kLoopCount, frame.begin() + kLoopCount + 2), B({0xFF, 0xFF}));
    }
}

TEST_F(WindowFrameTest, StyleInThreeKeepsNoCharacterWholeAndShiftsOddLengths) {
    ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, 3, 0), 0);
    // 15 bytes get a leading space; the character is then cut at the boundary as it falls.
    const Bytes frame = Send("ABCDEFGHIJKL\xB2\xE2X");
    ExpectWellFormed(frame);
    ASSERT_EQ(frame.size(), 19u + 2 * 44);
    // Twelve letters, the two-byte character and X make 15 bytes, 16 with the leading space. The
    // first 14 end on the first half of the character, and the second half opens the next block.
    EXPECT_EQ(TextOfBlock(frame, 0, 44, 16), BytesOf(" ABCDEFGHIJKL\xB2"));
    EXPECT_EQ(TextOfBlock(frame, 1, 44, 16), BytesOf("\xE2X            "));
    // An even length is sent as it is.
    const Bytes even = Send("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(TextOfBlock(even, 0, 44, 16), BytesOf("ABCDEFGHIJKLMN"));
}

TEST_F(WindowFrameTest, AlignmentPadsShortTextsInFront) {
    struct Case {
        int format;
        const char* text;
        const char* firstBlock;
    };
    // Format 1 centres and puts the odd space behind: "ABC" leaves 11 free cells, 5 in front and 6
    // after. Format 2 pads on the left, and a text of 14 bytes leaves nothing to pad.
    const Case cases[] = {
        {0, "AB", "AB            "},
        {1, "AB", "      AB      "},
        {1, "ABC", "     ABC      "},
        {2, "AB", "            AB"},
        {2, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, 0, c.format), 0);
        const Bytes frame = Send(c.text);
        ExpectWellFormed(frame);
        EXPECT_EQ(frame[kBlockCount + 1], 1) << c.format << " " << c.text;
        EXPECT_EQ(TextOfBlock(frame, 0, 44, 16), BytesOf(c.firstBlock)) << c.format << " " << c.text;
    }
}

TEST_F(WindowFrameTest, WiderWindowsCarryMoreTextPerBlock) {
    ASSERT_EQ(InitLED(2, 0, 0, 192, 16, 1, 12), 0);
    EXPECT_EQ(CallingService().ModuleCount, 12);
    const Bytes frame = Send("ABC");
    ExpectWellFormed(frame);
    EXPECT_EQ(frame[11], 12);
    EXPECT_EQ(frame.size(), 19u + 4 * (12 + 3));
    // A block is 4 * 15 = 60 bytes; without the 16 of head and mark, 44 bytes or 22 cells remain,
    // matching 12 * 2 - 2.
    EXPECT_EQ(TextOfBlock(frame, 0, 4 * 15, 16).size(), 22u);

    ASSERT_EQ(InitLED(1, 0, 0, 64, 16, 1, 4), 0);
    EXPECT_EQ(CallingService().ModuleCount, 12) << "only LED type 2 changes the geometry";
}

TEST_F(WindowFrameTest, TextsThatCannotBeSentAreRefusedUnsent) {
    // Below two modules a block has no room for text.
    ASSERT_EQ(InitLED(2, 0, 0, 31, 16, 1, 1), 0);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A"), 201);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, ""), 201);
    EXPECT_TRUE(pty_.Silent());

    // A frame larger than one record.
    ASSERT_EQ(InitLED(2, 0, 0, 128, 16, 1, 8), 0);
    // 68 full blocks would make 19 + 68 * 44 = 3011 bytes, over the limit that 2967 still meets.
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, std::string(14 * 68, 'A').c_str()), 201);
    EXPECT_TRUE(pty_.Silent());
    // The largest text that still fits goes out: 19 + 67 blocks of 44 bytes = 2967.
    SendStrToLed(2, 1, "L1", 0, 0, std::string(14 * 67, 'A').c_str());
    EXPECT_EQ(pty_.ReadFrame().size(), 2967u);

    // An aligned text as wide as a block that could never fit a frame.
    ASSERT_EQ(InitLED(2, 0, 0, 16 * 2000, 16, 1, 8), 0);
    ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, 0, 2), 0);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A"), 201);
    EXPECT_TRUE(pty_.Silent());
}

TEST_F(WindowFrameTest, PendingFlashWaitsForATextThatIsSent) {
    ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, 1, 0), 0);
    // 3000 bytes would need 215 blocks and are refused. The flash must not be used up by that, so
    // the next text still carries a flash length of 2, its own size.
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, std::string(3000, 'A').c_str()), 201);
    const Bytes frame = Send("A1");
    EXPECT_EQ(frame[kFlashLength], 2);
}

}  // namespace
}  // namespace tavex::calling_test
