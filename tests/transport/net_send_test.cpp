// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <chrono>

#include "core/settings.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

using test::Bytes;
using test::CardReply;
using test::FakeTcpCard;
using test::FakeUdpCard;
using test::TestAddress;
using test::TestServerPort;
using Clock = std::chrono::steady_clock;

const Bytes kStartFrame = test::HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF");

class NetSend : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(50, 50);
    }
    static long ElapsedMs(Clock::time_point since) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
    }
};

// Builds a frame of exactly the given total length by filling the payload with what remains after
// the overhead. The length must be at least kFrameOverhead, because the subtraction is unsigned
// and would wrap to a huge size.
FrameRecord FrameOfLength(std::size_t length) {
    FrameRecord payload;
    const Bytes fill(length - kFrameOverhead, 0x5A);
    payload.append(fill.data(), fill.size());
    return *BuildFrame(payload, 0x31, 0);
}

TEST_F(NetSend, UdpSendsOneDatagramFromTheConfiguredPortAndJudgesTheReply) {
    const std::string ip = TestAddress();
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    BindNetworkCard(kAnyLocalIpText, TestServerPort());
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    ASSERT_EQ(card.Datagrams().size(), 1u);
    EXPECT_EQ(card.Datagrams()[0], kStartFrame);
    EXPECT_EQ(card.SourcePorts()[0], TestServerPort());
}

TEST_F(NetSend, UdpCutsLongFramesIntoDatagramsOf1408) {
    const std::string ip = TestAddress();
    // The reply carries 0x31, the same value FrameOfLength passes to BuildFrame, and is accepted
    // for those frames.
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x31, '1')));
    struct Case {
        std::size_t frame;
        // A frame of exactly 1408 bytes stays whole and one byte more adds a datagram of 1 byte.
        // For 3000, two full pieces take 2816 and leave 184.
        std::vector<std::size_t> datagrams;
    } cases[] = {{1408, {1408}}, {1409, {1408, 1}}, {3000, {1408, 1408, 184}}};
    // The card's list grows over all cases, so this is the index of the current case's first
    // datagram: 0, then 1, then 3.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(SendFramesNet(ip.c_str(), 1, FrameList{FrameOfLength(c.frame)}), SendResult::Confirmed);
        // Must come before the indexing below: it makes sure that the card has recorded every
        // piece of this frame.
        ASSERT_TRUE(card.WaitForDatagrams(seen + c.datagrams.size()));
        const auto datagrams = card.Datagrams();
        for (std::size_t i = 0; i < c.datagrams.size(); ++i) {
            EXPECT_EQ(datagrams[seen + i].size(), c.datagrams[i]) << "frame of " << c.frame;
        }
        seen += c.datagrams.size();
    }
}

// A time-out in any attempt outweighs later unrecognised replies, so silence followed by two of
// those still gives 2. An accepted or refused status ends the loop early. Status 9 after one
// silent attempt also ends it, after two sends, and the result stays at the 2 left by the
// time-out.
TEST_F(NetSend, UdpAttemptsAndResults) {
    const Bytes unrecognised = CardReply(0x51, '1');
    struct Case {
        const char* name;
        // Answer to the n-th datagram (0-based); nothing = silent.
        std::function<std::optional<Bytes>(int)> answer;
        int expectedResult;
        std::size_t expectedSends;
    } cases[] = {
        {"silent card: 2 after every attempt", [](int) { return std::optional<Bytes>(); }, 2, 3},
        {"unrecognised replies: 1", [&](int) { return std::optional<Bytes>(unrecognised); }, 1, 3},
        {"time-out then unrecognised: 2",
         [&](int n) { return n == 0 ? std::optional<Bytes>() : std::optional<Bytes>(unrecognised); }, 2, 3},
        {"time-out then accepted: 0",
         [](int n) { return n == 0 ? std::optional<Bytes>() : std::optional<Bytes>(CardReply(0x81, '1')); }, 0, 2},
        {"refused 2 stops at once: 3", [](int) { return std::optional<Bytes>(CardReply(0x81, '2')); }, 3, 1},
        {"refused 3 stops at once: 4", [](int) { return std::optional<Bytes>(CardReply(0x81, '3')); }, 4, 1},
        {"unlisted status stops with the result so far",
         [](int n) { return n == 0 ? std::optional<Bytes>() : std::optional<Bytes>(CardReply(0x81, '9')); }, 2, 2},
    };
    int slot = 0;
    for (const auto& c : cases) {
        // A separate address per case keeps a late reply to an earlier case from counting, as
        // replies from other addresses are ignored.
        const std::string ip = TestAddress(slot++);
        // Declared before the card because the card's callback refers to it, so it must outlive
        // the card.
        int received = 0;
        FakeUdpCard card(ip, 8800, [&](const Bytes&) { return c.answer(received++); });
        // Two resends after the first send make three datagrams the most a case can reach.
        SetReSendTimes(2);
        EXPECT_EQ(StopPlay_Net(ip.c_str(), 1), c.expectedResult) << c.name;
        EXPECT_EQ(card.Datagrams().size(), c.expectedSends) << c.name;
    }
}

TEST_F(NetSend, UdpSilentCardTakesAboutOneReceiveTimeOutPerAttempt) {
    const std::string ip = TestAddress();
    FakeUdpCard card(ip);
    SetReSendTimes(2);
    const auto start = Clock::now();
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::NoReply);
    const long elapsed = ElapsedMs(start);
    // Three attempts of 50 ms must take at least 145 ms, allowing 5 ms for timer rounding. The
    // upper limit of 1650 ms is wide so that a loaded machine does not fail the test.
    EXPECT_GE(elapsed, 3 * 50 - 5);
    EXPECT_LT(elapsed, 3 * 50 + 1500);
}

TEST_F(NetSend, UdpIgnoresRepliesFromOtherAddresses) {
    const std::string ip = TestAddress(0), stranger = TestAddress(1), local = TestAddress(2);
    const std::uint16_t localPort = TestServerPort();
    BindNetworkCard(kAnyLocalIpText, localPort);
    // The card stays silent; a stranger answers for it while the library waits.
    FakeUdpCard card(ip, 8800, [&](const Bytes&) {
        // This reply would be accepted if it came from the card; only its source address is wrong.
        // It goes to the bound local port, so the library's socket can receive it while it waits.
        test::SendDatagramFrom(stranger, local, localPort, CardReply(0x81, '1'));
        return std::optional<Bytes>();
    });
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::NoReply);
    EXPECT_EQ(card.Datagrams().size(), 1u);
}

TEST_F(NetSend, LocalAddressThatIsNoIpv4TextLetsTheSystemChoose) {
    const std::string ip = TestAddress(0);
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    // Text that does not parse must not make the send fail; the source port is checked only for
    // the valid address further down.
    BindNetworkCard("not an address", TestServerPort(0));
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    BindNetworkCard(TestAddress(1).c_str(), TestServerPort(1));  // one of the host's own addresses
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    EXPECT_EQ(card.SourcePorts().back(), TestServerPort(1));
}

// The kept socket is made anew for every change of the local port, also one that keeps
// the address (BindNetworkCard with no address).
TEST_F(NetSend, KeptSocketFollowsEachChangeOfTheLocalPort) {
    const std::string ip = TestAddress();
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    const std::uint16_t first = TestServerPort(0), second = TestServerPort(1);
    BindNetworkCard(kAnyLocalIpText, first);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    // A null address changes the port alone and leaves the configured address in place.
    BindNetworkCard(nullptr, second);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    BindNetworkCard(kAnyLocalIpText, first);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    // The return to the first port also shows that its earlier socket was given up, since a port
    // still in use would make the send leave from another one.
    EXPECT_EQ(card.SourcePorts(), (std::vector<std::uint16_t>{first, second, first}));
}

// Each thread keeps its UDP socket, and with it the local port, until it ends. A thread
// that found the port taken keeps the source the system chose (trying the port on every
// send would cost each send a socket of its own) until the port is set again.
TEST_F(NetSend, UdpSocketIsTheThreadsUntilItEnds) {
    const std::string ip = TestAddress();
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    const std::uint16_t localPort = TestServerPort();
    BindNetworkCard(kAnyLocalIpText, localPort);
    std::promise<void> sent, release;
    std::thread holder([&] {
        EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
        EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
        sent.set_value();
        release.get_future().wait();
    });
    sent.get_future().wait();
    // The port is taken: this thread's sends leave from one the system chose.
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    release.set_value();
    holder.join();
    // The ended thread's socket is closed; this thread keeps its own until the port is
    // set again, and then takes the port.
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    BindNetworkCard(kAnyLocalIpText, localPort);
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Confirmed);
    const auto ports = card.SourcePorts();
    ASSERT_EQ(ports.size(), 6u);
    EXPECT_EQ(ports[0], localPort);
    EXPECT_EQ(ports[1], localPort);
    EXPECT_NE(ports[2], localPort);
    EXPECT_EQ(ports[3], ports[2]) << "the port taken is not tried again on every send";
    EXPECT_EQ(ports[4], ports[2]);
    EXPECT_EQ(ports[5], localPort);
}

TEST_F(NetSend, AnyNetModeButTwoAndThreeIsUdp) {
    const std::string ip = TestAddress();
    FakeUdpCard card(ip, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    for (int mode : {0, 1, 4, -1}) EXPECT_EQ(StartPlay_Net(ip.c_str(), mode), SendResult::Confirmed) << mode;
    EXPECT_EQ(card.Datagrams().size(), 4u);
}

TEST_F(NetSend, BadAddressesAreRefusedWithoutTraffic) {
    const std::string good = TestAddress();
    // Covers empty text, an octet above 255, three octets, five octets, a leading space and a host
    // name, which is not resolved. The null pointer is tested apart because a std::string cannot
    // be built from it.
    const std::string bad[] = {"", "300.1.1.1", good.substr(0, good.rfind('.')), good + ".5", " " + good, "localhost"};
    for (const auto& ip : bad) EXPECT_EQ(StartPlay_Net(ip.c_str(), 1), SendResult::Failed) << ip;
    EXPECT_EQ(StartPlay_Net(nullptr, 1), SendResult::Failed);
}

TEST_F(NetSend, TcpClientGreetedCardConfirms) {
    const std::string ip = TestAddress();
    FakeTcpCard card(ip, 8900, {true, test::AlwaysReply(CardReply(0x81, '1'))});
    EXPECT_EQ(StartPlay_Net(ip.c_str(), 2), SendResult::Confirmed);
    ASSERT_EQ(card.Frames().size(), 1u);
    EXPECT_EQ(card.Frames()[0], kStartFrame);
}

TEST_F(NetSend, TcpClientMakesOneAttempt) {
    // The resend count applies to UDP attempts; the connection and frame counts below must stay at
    // one in spite of it.
    SetReSendTimes(3);
    // Nothing listens: refused at once.
    EXPECT_EQ(StartPlay_Net(TestAddress(0).c_str(), 2), SendResult::Failed);
    // A card that never greets: no frame goes out.
    FakeTcpCard mute(TestAddress(1), 8900, {false, test::AlwaysReply(CardReply(0x81, '1'))});
    // A connection that opens but brings no greeting counts as no reply, whereas a refused
    // connection counts as failed.
    EXPECT_EQ(StartPlay_Net(TestAddress(1).c_str(), 2), SendResult::NoReply);
    EXPECT_TRUE(mute.Frames().empty());
    EXPECT_EQ(mute.Connections(), 1);
    // A greeting card that does not answer: one connection, the frame sent once.
    FakeTcpCard silent(TestAddress(2), 8900, {true, test::NeverReply()});
    EXPECT_EQ(StartPlay_Net(TestAddress(2).c_str(), 2), SendResult::NoReply);
    EXPECT_EQ(silent.Frames().size(), 1u);
    EXPECT_EQ(silent.Connections(), 1);
}

TEST_F(NetSend, TcpCardThatHangsUpDoesNotRaiseSigpipe) {
    // The card greets and closes; the library writes into a dead connection. With SIGPIPE
    // at its default action this test process would die here.
    const std::string ip = TestAddress();
    FakeTcpCard card(ip, 8900, {true, test::NeverReply(), true});
    // Several long frames keep the library writing after the close, since the first write to a
    // closed peer can still succeed and only later ones fail. Which result comes out depends on
    // that timing, so both are accepted.
    FrameList frames(3, FrameOfLength(3000));
    const int result = SendFramesNet(ip.c_str(), 2, frames);
    EXPECT_TRUE(result == SendResult::NoReply || result == SendResult::Failed);
}

TEST_F(NetSend, ViaServerWithoutARegisteredCardSendsNothing) {
    // Resends do not help here: with no card registered at the server the call reports failure.
    SetReSendTimes(2);
    EXPECT_EQ(StartPlay_Net(TestAddress().c_str(), 3), SendResult::Failed);
}

// Tests run side by side, so a card on an address already taken must not start.
TEST(FakeCards, ASecondCardOnATakenAddressFailsAtBind) {
    const std::string ip = TestAddress();
    FakeUdpCard udp(ip);
    EXPECT_THROW(FakeUdpCard{ip}, std::runtime_error);
    FakeTcpCard tcp(ip, 8900, {});
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_THROW((FakeTcpCard{ip, 8900, {}}), std::runtime_error);
}

}  // namespace
}  // namespace tavex
