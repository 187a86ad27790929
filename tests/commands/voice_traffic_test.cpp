// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "commands/command_traffic.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

using Voice = test::CommandTraffic;

TEST_F(Voice, NetworkFramesCarryTheForwardPort) {
    // Voice replies come back under the voice command with status "O".
    test::FakeUdpCard card(card_, 8800, test::AlwaysReply(test::CardReply(0x68, 'O')));
    ASSERT_EQ(PlayVoice_Net("AB", card_, "", 1, 3), SendResult::Confirmed);
    ASSERT_EQ(PlayVoice2_Net("AB", card_, "", 1, 1, 5, 1, 1), SendResult::Confirmed);
    EXPECT_EQ(PlayVoice_Net(nullptr, card_, "", 1, 3), SendResult::Failed);
    EXPECT_EQ(PlayVoice2_Net("AB", nullptr, "", 1, 3, -1, -1, -1), SendResult::Failed);
    const auto datagrams = card.Datagrams();
    ASSERT_EQ(datagrams.size(), 2u);
    EXPECT_EQ(datagrams[0], test::StandardFrame(0x68, 3, Hex("FD 00 04 01 00 41 42 00 00")));
    EXPECT_EQ(datagrams[1],
              test::StandardFrame(
                  0x68, 1, test::Concat({Hex("FD 00 16 01 00"), test::Text("[v5]sound101 [m3] AB"), Hex("00 00")})));
}

// In the RS485 frame 0C is the 14-byte length less two, and the final 1C is the XOR of the bytes
// after FE.
TEST_F(Voice, SerialAndRs485Forms) {
    test::PtyCard pty(42, test::Accepting());
    ASSERT_EQ(PlayVoice_Com("AB", "1", 2, 42, 9600), SendResult::Confirmed);
    ASSERT_EQ(PlayVoice2_Com("AB", "1", 1, 42, 9600, 0, -1, -1), SendResult::Confirmed);
    ASSERT_TRUE(pty.WaitForFrames(2));
    // RS485: the short frame around the payload without its closing 00 00.
    EXPECT_EQ(pty.Frames()[0], Hex("FE 01 00 0C 99 73 FD 00 04 01 00 41 42 1C"));
    // RS232: the standard frame, sub-command 2 whatever the card's port.
    EXPECT_EQ(pty.Frames()[1], test::StandardFrame(0x68, 2, Hex("FD 00 08 01 00 5B 76 30 5D 41 42 00 00")));
}

}  // namespace
}  // namespace tavex
