#include <gtest/gtest.h>

#include <chrono>

#include "core/settings.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "tavex.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

using test::Bytes;
using test::CardReply;
using test::FakeTcpCard;
using test::FakeUdpCard;
using Clock = std::chrono::steady_clock;

const Bytes kStartFrame = test::HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF");

class NetSend : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(50, 50);
    }
    static long ElapsedMs(Clock::time_point since) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
    }
};

FrameRecord FrameOfLength(std::size_t length) {
    FrameRecord payload;
    const Bytes fill(length - kFrameOverhead, 0x5A);
    payload.append(fill.data(), fill.size());
    return *BuildFrame(payload, 0x31, 0);
}

TEST_F(NetSend, UdpSendsOneDatagramFromTheConfiguredPortAndJudgesTheReply) {
    FakeUdpCard card("127.0.1.2", 8800, test::AlwaysReply(CardReply(0x81, '1')));
    BindNetworkCard("127.0.0.1", 18802);
    EXPECT_EQ(StartPlay_Net("127.0.1.2", 1), SendResult::Confirmed);
    ASSERT_EQ(card.Datagrams().size(), 1u);
    EXPECT_EQ(card.Datagrams()[0], kStartFrame);
    EXPECT_EQ(card.SourcePorts()[0], 18802);
}

TEST_F(NetSend, UdpCutsLongFramesIntoDatagramsOf1408) {
    FakeUdpCard card("127.0.1.3", 8800, test::AlwaysReply(CardReply(0x31, '1')));
    struct Case {
        std::size_t frame;
        std::vector<std::size_t> datagrams;
    } cases[] = {{1408, {1408}}, {1409, {1408, 1}}, {3000, {1408, 1408, 184}}};
    std::size_t seen = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(SendFramesNet("127.0.1.3", 1, FrameList{FrameOfLength(c.frame)}), SendResult::Confirmed);
        ASSERT_TRUE(card.WaitForDatagrams(seen + c.datagrams.size()));
        const auto datagrams = card.Datagrams();
        for (std::size_t i = 0; i < c.datagrams.size(); ++i) {
            EXPECT_EQ(datagrams[seen + i].size(), c.datagrams[i]) << "frame of " << c.frame;
        }
        seen += c.datagrams.size();
    }
}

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
    int address = 10;
    for (const auto& c : cases) {
        const std::string ip = "127.0.1." + std::to_string(address++);
        int received = 0;
        FakeUdpCard card(ip, 8800, [&](const Bytes&) { return c.answer(received++); });
        SetReSendTimes(2);
        EXPECT_EQ(StopPlay_Net(ip.c_str(), 1), c.expectedResult) << c.name;
        EXPECT_EQ(card.Datagrams().size(), c.expectedSends) << c.name;
    }
}

TEST_F(NetSend, UdpSilentCardTakesAboutOneReceiveTimeOutPerAttempt) {
    FakeUdpCard card("127.0.1.4");
    SetReSendTimes(2);
    const auto start = Clock::now();
    EXPECT_EQ(StartPlay_Net("127.0.1.4", 1), SendResult::NoReply);
    const long elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 3 * 50 - 5);
    EXPECT_LT(elapsed, 3 * 50 + 1500);
}

TEST_F(NetSend, UdpIgnoresRepliesFromOtherAddresses) {
    BindNetworkCard("127.0.0.1", 18805);
    // The card stays silent; a stranger answers for it while the library waits.
    FakeUdpCard card("127.0.1.5", 8800, [](const Bytes&) {
        test::SendDatagramFrom("127.0.1.6", "127.0.0.1", 18805, CardReply(0x81, '1'));
        return std::optional<Bytes>();
    });
    EXPECT_EQ(StartPlay_Net("127.0.1.5", 1), SendResult::NoReply);
    EXPECT_EQ(card.Datagrams().size(), 1u);
}

TEST_F(NetSend, LocalAddressThatIsNoIpv4TextLetsTheSystemChoose) {
    FakeUdpCard card("127.0.1.7", 8800, test::AlwaysReply(CardReply(0x81, '1')));
    BindNetworkCard("not an address", 18807);
    EXPECT_EQ(StartPlay_Net("127.0.1.7", 1), SendResult::Confirmed);
    BindNetworkCard("127.0.1.8", 18808);  // one of the host's own addresses
    EXPECT_EQ(StartPlay_Net("127.0.1.7", 1), SendResult::Confirmed);
    EXPECT_EQ(card.SourcePorts().back(), 18808);
}

TEST_F(NetSend, AnyNetModeButTwoAndThreeIsUdp) {
    FakeUdpCard card("127.0.1.9", 8800, test::AlwaysReply(CardReply(0x81, '1')));
    for (int mode : {0, 1, 4, -1}) EXPECT_EQ(StartPlay_Net("127.0.1.9", mode), SendResult::Confirmed) << mode;
    EXPECT_EQ(card.Datagrams().size(), 4u);
}

TEST_F(NetSend, BadAddressesAreRefusedWithoutTraffic) {
    for (const char* ip : {"", "300.1.1.1", "127.0.0", "127.0.1.1.5", " 127.0.1.2", "localhost"}) {
        EXPECT_EQ(StartPlay_Net(ip, 1), SendResult::Failed) << ip;
    }
    EXPECT_EQ(StartPlay_Net(nullptr, 1), SendResult::Failed);
}

TEST_F(NetSend, TcpClientGreetedCardConfirms) {
    FakeTcpCard card("127.0.1.11", 8900, {true, test::AlwaysReply(CardReply(0x81, '1'))});
    EXPECT_EQ(StartPlay_Net("127.0.1.11", 2), SendResult::Confirmed);
    ASSERT_EQ(card.Frames().size(), 1u);
    EXPECT_EQ(card.Frames()[0], kStartFrame);
}

TEST_F(NetSend, TcpClientMakesOneAttempt) {
    SetReSendTimes(3);
    // Nothing listens: refused at once.
    EXPECT_EQ(StartPlay_Net("127.0.1.12", 2), SendResult::Failed);
    // A card that never greets: no frame goes out.
    FakeTcpCard mute("127.0.1.13", 8900, {false, test::AlwaysReply(CardReply(0x81, '1'))});
    EXPECT_EQ(StartPlay_Net("127.0.1.13", 2), SendResult::NoReply);
    EXPECT_TRUE(mute.Frames().empty());
    EXPECT_EQ(mute.Connections(), 1);
    // A greeting card that does not answer: one connection, the frame sent once.
    FakeTcpCard silent("127.0.1.14", 8900, {true, test::NeverReply()});
    EXPECT_EQ(StartPlay_Net("127.0.1.14", 2), SendResult::NoReply);
    EXPECT_EQ(silent.Frames().size(), 1u);
    EXPECT_EQ(silent.Connections(), 1);
}

TEST_F(NetSend, TcpCardThatHangsUpDoesNotRaiseSigpipe) {
    // The card greets and closes; the library writes into a dead connection. With SIGPIPE
    // at its default action this test process would die here.
    FakeTcpCard card("127.0.1.15", 8900, {true, test::NeverReply(), true});
    FrameList frames(3, FrameOfLength(3000));
    const int result = SendFramesNet("127.0.1.15", 2, frames);
    EXPECT_TRUE(result == SendResult::NoReply || result == SendResult::Failed);
}

TEST_F(NetSend, ViaServerWithoutARegisteredCardSendsNothing) {
    SetReSendTimes(2);
    EXPECT_EQ(StartPlay_Net("127.0.1.16", 3), SendResult::Failed);
}

}  // namespace
}  // namespace tavex
