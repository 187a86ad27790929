// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/reply_assembler.h"
#include "support/fake_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::HexBytes;

// Each case feeds its pieces in order into a buffer of `capacity` bytes and expects the
// progress after every piece.
TEST(ReplyAssembler, ProgressPieceByPiece) {
    const Bytes standard = test::CardReply(0x81, '1');
    // The length of a standard reply fills bytes 4 to 7, low byte first. Seven bytes hold only
    // three of those four, so no total can be read yet.
    const Bytes head(standard.begin(), standard.begin() + 7);
    const Bytes rest(standard.begin() + 7, standard.end());
    using P = ReplyProgress;
    // The RS485 form gives its length in bytes 2 and 3, high byte first, without counting the
    // first two bytes: 00 07 means 9 in all. In the case beyond the buffer, 00 04 00 00 announces
    // 1024 bytes; TooLong comes only once the buffer is full, and 12 of the 14 bytes fed are kept.
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Bytes> pieces;
        std::vector<P> progress;
        std::size_t kept;
    } cases[] = {
        {"standard reply at once", 256, {standard}, {P::Whole}, standard.size()},
        {"length field still incomplete", 256, {head, rest}, {P::NeedMore, P::Whole}, standard.size()},
        {"byte by byte through the header",
         256,
         {{0xFE}, {0x5C}, {0x4B}, {0x89}},
         {P::NeedMore, P::NeedMore, P::NeedMore, P::NeedMore},
         4},
        {"RS485 reply announces big-endian",
         256,
         {HexBytes("FE 97 00 07 00"), HexBytes("00 31 00 00")},
         {P::NeedMore, P::Whole},
         9},
        {"bytes that cannot be a reply", 256, {HexBytes("41 42")}, {P::Whole}, 2},
        {"more than announced is kept", 256, {HexBytes("FE 97 00 02 00 00 31")}, {P::Whole}, 7},
        {"announced beyond the buffer",
         12,
         {HexBytes("FE 5C 4B 89 00 04 00 00"), HexBytes("01 02 03 04 05 06")},
         {P::NeedMore, P::TooLong},
         12},
        {"buffer filled exactly", 9, {HexBytes("FE 97 00 07 00 00 31 00 00")}, {P::Whole}, 9},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer(c.capacity);
        ReplyAssembler assembler(buffer);
        ASSERT_EQ(c.pieces.size(), c.progress.size()) << c.name;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(assembler.Feed(c.pieces[i]), c.progress[i]) << c.name << ", piece " << i;
        }
        EXPECT_EQ(assembler.Received().size(), c.kept) << c.name;
    }
}

TEST(ReplyAssembler, ReadsWriteIntoTheRoomLeft) {
    std::vector<std::uint8_t> buffer(8);
    ReplyAssembler assembler(buffer);
    EXPECT_TRUE(assembler.Empty());
    EXPECT_EQ(assembler.Progress(), ReplyProgress::NeedMore);
    // Plays the part of a read that writes straight into the buffer. The byte does not count as
    // received until Commit reports it.
    assembler.Room()[0] = 0xFE;
    EXPECT_EQ(assembler.Commit(1), ReplyProgress::NeedMore);
    EXPECT_EQ(assembler.Room().size(), 7u);
    // A read never claims more than the room it was given.
    const Bytes header = HexBytes("5C 4B 89 20 00 00 00");
    std::copy(header.begin(), header.end(), assembler.Room().begin());
    // Only 7 of the 100 bytes are counted, the room left after the first one. The header announces
    // 0x20 = 32 bytes, more than the buffer's 8, so the full buffer ends in TooLong.
    EXPECT_EQ(assembler.Commit(100), ReplyProgress::TooLong);
    EXPECT_EQ(assembler.Received().size(), 8u);
    EXPECT_TRUE(assembler.Room().empty());
}

}  // namespace
}  // namespace tavex
