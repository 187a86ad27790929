// SPDX-License-Identifier: Apache-2.0
// UDP has no sequence numbers: an answer that comes after the receive time-out must not
// be taken for the answer to the next command sent from the same socket.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "platform/platform.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/ipv4_text.h"
#include "transport/net_exchange.h"

namespace tavex {
namespace {

constexpr int kWaitMs = 3000;

// Bytes queued for reading on the UDP socket bound to ip:port, from the kernel's table
// (addresses there are the network-order bytes printed as a host-order number).
long QueuedBytes(const std::string& ip, std::uint16_t port) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X", __builtin_bswap32(*ParseDottedIpv4(ip)), port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local == wanted) return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

TEST(UdpLateReply, AnswerAfterTheTimeOutIsNotTakenForTheNextCommand) {
    ResetSettings();
    SetTimeOut(100, 50);
    const std::string cardIp = test::TestAddress(0);
    const std::string localIp = test::TestAddress(1);
    // Not the default 8801: other tests bind that on any address, which would take the
    // port from under this one. A port of this test's own block is bound by no one else.
    const std::uint16_t kLocalPort = test::TestServerPort(0);
    BindNetworkCard(localIp.c_str(), kLocalPort);
    test::FakeUdpCard card(cardIp);  // answers nothing by itself
    const auto exchange = MakeUdpExchange(*ParseDottedIpv4(cardIp));
    ASSERT_TRUE(exchange);
    const FrameList command{*BuildFrame(FrameRecord{}, 0x51, 0)};
    NetReplyBuffer reply{};

    EXPECT_EQ(exchange->Run(command, reply), ExchangeOutcome::NoReply);
    // The card's answer to the first command arrives now, after the wait ended, and sits
    // in the socket's queue.
    test::SendDatagramFrom(cardIp, localIp, kLocalPort, test::CardReply(0x81, '1'));
    const auto deadline = platform::monotonic_ms() + kWaitMs;
    while (QueuedBytes(localIp, kLocalPort) <= 0 && platform::monotonic_ms() < deadline) platform::sleep_ms(1);
    ASSERT_GT(QueuedBytes(localIp, kLocalPort), 0);

    // The card is silent for the second command: no reply (the send's result 2).
    reply.fill(0);
    EXPECT_EQ(exchange->Run(command, reply), ExchangeOutcome::NoReply);
    EXPECT_TRUE(card.WaitForDatagrams(2));
    ResetSettings();
}

}  // namespace
}  // namespace tavex
