// SPDX-License-Identifier: Apache-2.0
// Time-outs may be anything from 10 ms to INT_MAX: what the transports derive from them
// must neither overflow nor wrap into "no wait at all".
#include <gtest/gtest.h>

#include <climits>

#include "core/settings.h"
#include "protocol/send_result.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/net_exchange.h"
#include "transport/net_send.h"
#include "transport/serial_session.h"

namespace tavex {
namespace {

TEST(TimeOutArithmetic, DerivedValuesSaturateInsteadOfWrapping) {
    struct Case {
        int sendTimeOut;
        int receiveTimeOut;
        int connect;              // TCP connect bound
        int serialWriteConstant;  // 10 x receive time-out
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {10, 10, 20, 100},
        {10, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, 10, INT_MAX, 100},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sendTimeOut) + " / " + std::to_string(c.receiveTimeOut));
        EXPECT_EQ(TcpConnectTimeOut(c.sendTimeOut, c.receiveTimeOut), c.connect);
        const auto serial = SerialTimeoutsFor(c.receiveTimeOut);
        EXPECT_EQ(serial.writeTotalConstant, c.serialWriteConstant);
        EXPECT_EQ(serial.readInterval, c.receiveTimeOut / 5);
        EXPECT_EQ(serial.readTotalMultiplier, c.receiveTimeOut / 20);
        EXPECT_EQ(serial.readTotalConstant, c.receiveTimeOut / 5);
        EXPECT_EQ(serial.writeTotalMultiplier, c.receiveTimeOut / 5);
    }
}

TEST(TimeOutArithmetic, LargestTimeOutsStillConnectOverTcp) {
    const std::string ip = test::TestAddress(0);
    test::FakeTcpCard card(ip, kCardTcpPort, {true, test::AlwaysReply(test::CardReply(0x81, '1')), false});
    ResetSettings();
    // A 32-bit sum of these two that wrapped would be -2, and the connect would have no time to
    // finish. The settings outlive this call, hence the reset at the end.
    SetTimeOut(INT_MAX, INT_MAX);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), kNetModeTcpClient), SendResult::Confirmed);
    ResetSettings();
}

}  // namespace
}  // namespace tavex
