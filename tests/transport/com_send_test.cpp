// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/com_port_map.h"
#include "core/settings.h"
#include "protocol/send_result.h"
#include "support/fake_card.h"
#include "support/pty_card.h"
#include "tavex.h"
#include "transport/serial_session.h"

namespace tavex {
namespace {

using test::Bytes;
using test::CardReply;
using test::PtyCard;

class ComSend : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(40, 40);
    }
    static int Opens() { return ProbeSerialSessionForTest().opens; }
};

// The read interval is a fifth of the receive time-out, 10 giving 2 and 100 giving 20, while the
// read multiplier falls to 0 at the short one.
TEST(SerialTimeouts, DerivedFromTheReceiveTimeOut) {
    const auto t10 = SerialTimeoutsFor(10);
    EXPECT_EQ(t10.readInterval, 2);
    EXPECT_EQ(t10.readTotalMultiplier, 0);
    EXPECT_EQ(t10.readTotalConstant, 2);
    EXPECT_EQ(t10.writeTotalMultiplier, 2);
    EXPECT_EQ(t10.writeTotalConstant, 100);
    const auto t100 = SerialTimeoutsFor(100);
    EXPECT_EQ(t100.readInterval, 20);
    EXPECT_EQ(t100.readTotalMultiplier, 5);
    EXPECT_EQ(t100.readTotalConstant, 20);
}

TEST_F(ComSend, PortStaysOpenAndReopensOnlyForAnotherSpeed) {
    PtyCard card(4, test::AlwaysReply(CardReply(0x81, '1')));
    // Start and stop at 9600 share one open, and the change to 19200 causes the second. The count
    // is taken beforehand because earlier tests may already have opened ports.
    const int before = Opens();
    EXPECT_EQ(StartPlay_Com("1", 1, 4, 9600), SendResult::Confirmed);
    EXPECT_EQ(StopPlay_Com("1", 1, 4, 9600), SendResult::Confirmed);
    EXPECT_EQ(Opens(), before + 1);
    EXPECT_EQ(StartPlay_Com("1", 1, 4, 19200), SendResult::Confirmed);
    EXPECT_EQ(Opens(), before + 2);
    EXPECT_EQ(ProbeSerialSessionForTest().portName, "COM4");
    EXPECT_EQ(ProbeSerialSessionForTest().baudRate, 19200);
    ASSERT_EQ(card.Frames().size(), 3u);
    EXPECT_EQ(card.Frames()[0], test::HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF"));
}

// One resend allows two writes at most. Unlike over UDP, a refusal with status 2 does not stop the
// attempts here, so the refused card sees the frame twice.
TEST_F(ComSend, AttemptsAndResults) {
    struct Case {
        const char* name;
        std::optional<Bytes> reply;
        int expected;
        std::size_t writes;
    } cases[] = {
        {"silent card", std::nullopt, SendResult::Failed, 2},
        {"status 2 is written again and gives 3", CardReply(0x81, '2'), SendResult::Refused, 2},
        {"status 3 on a serial line", CardReply(0x81, '3'), SendResult::Failed, 2},
        {"accepted at once", CardReply(0x81, '1'), SendResult::Confirmed, 1},
        {"accepted with O", CardReply(0x99, 'O'), SendResult::Confirmed, 1},
    };
    int port = 10;
    for (const auto& c : cases) {
        // A new port number per case, 10 to 14, makes the session leave the previous card's
        // device.
        PtyCard card(port, [&](const Bytes&) { return c.reply; });
        SetReSendTimes(1);
        EXPECT_EQ(StartPlay_Com("1", 1, port, 9600), c.expected) << c.name;
        EXPECT_EQ(card.Frames().size(), c.writes) << c.name;
        ++port;
    }
}

TEST_F(ComSend, ReplyInPiecesIsJudgedWhole) {
    PtyCard card(5, test::AlwaysReply(CardReply(0x81, '2')));
    // The pause between the pieces is longer than the read interval (40 / 5 = 8 ms).
    card.SetSplitReply(30);
    EXPECT_EQ(StartPlay_Com("1", 1, 5, 9600), SendResult::Refused);
}

TEST_F(ComSend, MissingDeviceFailsWithoutWriting) {
    // Mapping a path that does not exist still succeeds; the failure appears only when the send
    // tries to open it.
    ASSERT_EQ(MapComPort(6, "/nonexistent/tavex-serial"), 0);
    SetReSendTimes(2);
    EXPECT_EQ(StartPlay_Com("1", 1, 6, 9600), SendResult::Failed);
    EXPECT_FALSE(ProbeSerialSessionForTest().open);
}

TEST_F(ComSend, NewMappingTakesEffectAtTheNextOpen) {
    PtyCard first(7, test::AlwaysReply(CardReply(0x81, '1')));
    EXPECT_EQ(StartPlay_Com("1", 1, 7, 9600), SendResult::Confirmed);
    PtyCard second(8, test::AlwaysReply(CardReply(0x81, '1')));
    // Port 7 now points at the second card's device, but the session already open at 9600 goes on
    // using the first, which therefore collects two frames.
    ASSERT_EQ(MapComPort(7, second.SlavePath().c_str()), 0);
    EXPECT_EQ(StartPlay_Com("1", 1, 7, 9600), SendResult::Confirmed);  // still the open device
    EXPECT_EQ(first.Frames().size(), 2u);
    EXPECT_EQ(StartPlay_Com("1", 1, 7, 4800), SendResult::Confirmed);  // reopened: the new mapping
    EXPECT_EQ(second.Frames().size(), 1u);
}

}  // namespace
}  // namespace tavex
