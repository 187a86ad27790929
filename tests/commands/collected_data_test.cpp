// SPDX-License-Identifier: Apache-2.0
#include "commands/collected_data.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_traffic.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// Checks how collected values are packed into records and how these travel to a fake card over the
// network and over a serial line. A record holds the value's number, two packed bytes, a length
// byte and the text. Single sends put one record in a frame, while batch calls gather records in a
// buffer and send them together with the last item, so their calls build on each other.
TEST(CollectedValue, Payloads) {
    EXPECT_EQ(EncodeCollectedValue("2015", 41, 1, 1, 1)->bytes(), Hex("29 00 11 11 04 32 30 31 35"));
    // The argument after 41 fills both halves of byte 2, so 5 gives 55. The next two share byte 3,
    // so 2 and 7 give 27.
    EXPECT_EQ(EncodeCollectedValue("", 41, 5, 2, 7)->bytes(), Hex("29 00 55 27 00"));
    // Values beyond a nibble run into the other half, as the card expects them raw.
    EXPECT_EQ(EncodeCollectedValue("", 0x129, 0x12, 0, 0x1F)->bytes(), Hex("29 00 32 1F 00"));
    // The length has a single byte, so 255 characters still fit and 256 are refused.
    ASSERT_TRUE(EncodeCollectedValue(std::string(255, 'x'), 1, 0, 0, 0));
    EXPECT_EQ(EncodeCollectedValue(std::string(255, 'x'), 1, 0, 0, 0)->data[4], 0xFF);
    EXPECT_FALSE(EncodeCollectedValue(std::string(256, 'x'), 1, 0, 0, 0));
}

using CollectedData = test::CommandTraffic;

TEST_F(CollectedData, SingleValuesAndRefusals) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    const std::string tooLong(256, '9');
    EXPECT_EQ(SendCollectionData_Net(tooLong.c_str(), card_, 1, 41, 1, 1, 1), SendResult::Failed);
    EXPECT_EQ(SendCollectionData_Net(nullptr, card_, 1, 41, 1, 1, 1), SendResult::Failed);
    EXPECT_EQ(SendCollectionData_Net("2015", nullptr, 1, 41, 1, 1, 1), SendResult::Failed);
    EXPECT_EQ(SendMulCollectionData_Net(tooLong.c_str(), card_, 1, 41, 0, 1, 1, 1, 1, 1), SendResult::Failed);
    // The last two arguments are the item and the total; item 1 of 0 is refused.
    EXPECT_EQ(SendMulCollectionData_Net("2015", card_, 1, 41, 0, 1, 1, 1, 1, 0), SendResult::Failed);
    EXPECT_EQ(SendCollectionData_Net("2015", card_, 1, 41, 1, 1, 1), SendResult::Confirmed);
    // A single datagram also proves that the refused calls above sent nothing.
    ASSERT_EQ(card.Datagrams().size(), 1u);
    EXPECT_EQ(card.Datagrams()[0], test::StandardFrame(0x65, 0, Hex("29 00 11 11 04 32 30 31 35")));
    EXPECT_EQ(card.Datagrams()[0].size(), 28u);
}

TEST_F(CollectedData, BatchesShareTheBufferWithTextBatches) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    // A text batch left half-way is discarded when a value batch starts.
    EXPECT_EQ(SendMulInternalText_Net("AB", card_, 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, 1, 2), 0);
    EXPECT_EQ(SendMulCollectionData_Net("2015", card_, 1, 41, 99, 1, 1, 1, 1, 2), SendResult::Confirmed);
    // Item 1 of 2 is confirmed although it is only stored so far.
    EXPECT_TRUE(card.Datagrams().empty());
    EXPECT_EQ(SendMulCollectionData_Net("7", card_, 1, 42, 99, 0, 2, 3, 2, 2), SendResult::Confirmed);
    ASSERT_EQ(card.Datagrams().size(), 1u);
    // Both records back to back, with no trace of the text "AB" or of the 99.
    EXPECT_EQ(card.Datagrams()[0], test::StandardFrame(0x65, 0, Hex("29 00 11 11 04 32 30 31 35 2A 00 00 23 01 37")));
}

TEST_F(CollectedData, Rs485WrapsThePayloadNotTheFrame) {
    test::PtyCard pty(41, test::Accepting());
    ASSERT_EQ(SendCollectionData_Com("2015", "1", 2, 41, 9600, 41, 1, 1, 1), SendResult::Confirmed);
    ASSERT_EQ(SendCollectionData_Com("2015", "1", 1, 41, 9600, 41, 1, 1, 1), SendResult::Confirmed);
    EXPECT_EQ(SendMulCollectionData_Com("1", "1", 2, 41, 9600, 1, 0, 0, 0, 0, 1, 2), 0);
    ASSERT_EQ(SendMulCollectionData_Com("2", "1", 2, 41, 9600, 2, 0, 0, 0, 0, 2, 2), SendResult::Confirmed);
    // Four calls give three frames, since item 1 of the batch sends none.
    ASSERT_TRUE(pty.WaitForFrames(3));
    const auto frames = pty.Frames();
    // On line type 2 the bare record follows 15 header bytes and one check byte ends the frame.
    // The 25 bytes are announced as 0x17 (23).
    EXPECT_EQ(frames[0], Hex("FE 98 00 17 97 37 00 00 00 00 00 00 00 00 01 29 00 11 11 04 32 30 31 35 05"));
    EXPECT_EQ(frames[1], test::StandardFrame(0x65, 0, Hex("29 00 11 11 04 32 30 31 35")));
    EXPECT_EQ(Bytes(frames[2].begin() + 15, frames[2].end() - 1), Hex("01 00 00 00 01 31 02 00 00 00 01 32"));
}

}  // namespace
}  // namespace tavex
