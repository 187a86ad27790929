// SPDX-License-Identifier: Apache-2.0
// The card server under careless and hostile peers: cards that hang up, a peer that
// connects and never speaks, a port that cannot be had.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/card_server.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

constexpr int kWaitMs = 3000;  // generous deadline for things that normally take a few ms
constexpr std::size_t kGreetingSize = 42;

const test::Bytes kAccepted = test::CardReply(0x31, '1');

template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = kWaitMs) {
    const auto deadline = platform::monotonic_ms() + timeoutMs;
    while (!condition()) {
        if (platform::monotonic_ms() >= deadline) return false;
        platform::sleep_ms(1);
    }
    return true;
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] != '.') ++count;
        }
        closedir(fds);
    }
    return count;
}

// A card that opens its own connection to the server from the given source address.
class Card {
public:
    explicit Card(std::string ip) : ip_(std::move(ip)) {}
    ~Card() {
        if (answering_.joinable()) answering_.join();
    }
    const std::string& Ip() const { return ip_; }

    platform::ConnectOutcome Connect(std::uint16_t port) {
        socket_ = platform::open_tcp_socket();
        const auto address = ParseDottedIpv4(ip_);
        if (!socket_.valid() || !address || !platform::bind_socket(socket_.get(), {*address, 0})) {
            return platform::ConnectOutcome::Failed;
        }
        return platform::connect_socket(socket_, {*address, port}, kWaitMs);
    }

    // Connects (retrying while refused), reads the greeting and, if asked, answers it.
    // False when no greeting came.
    bool Join(std::uint16_t port, bool answer = true) {
        const auto deadline = platform::monotonic_ms() + kWaitMs;
        while (Connect(port) != platform::ConnectOutcome::Connected) {
            if (platform::monotonic_ms() >= deadline) return false;
            platform::sleep_ms(1);
        }
        if (Read(kGreetingSize).size() != kGreetingSize) return false;
        if (answer) platform::send_bytes(socket_.get(), kAccepted.data(), kAccepted.size(), kWaitMs);
        return true;
    }

    std::vector<std::uint8_t> Read(std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        std::size_t got = 0;
        const auto deadline = platform::monotonic_ms() + kWaitMs;
        while (got < count) {
            const auto left = static_cast<int>(deadline - platform::monotonic_ms());
            if (left <= 0) break;
            const auto received = platform::receive_bytes(socket_.get(), bytes.data() + got, count - got, left);
            if (received.status != platform::ReceiveStatus::Data) break;
            got += received.bytes;
        }
        bytes.resize(got);
        return bytes;
    }

    void HangUp() { socket_.reset(); }

    void WaitAnswered() {
        if (answering_.joinable()) answering_.join();
    }

    // Answers the next frame that arrives with status "1", on a thread of its own.
    void AnswerNextFrame() {
        answering_ = std::thread([this] {
            std::uint8_t frame[3000];
            if (platform::receive_bytes(socket_.get(), frame, sizeof frame, kWaitMs).status ==
                platform::ReceiveStatus::Data) {
                platform::send_bytes(socket_.get(), kAccepted.data(), kAccepted.size(), kWaitMs);
            }
        });
    }

private:
    std::string ip_;
    platform::Socket socket_;
    std::thread answering_;
};

bool Registered(const std::string& ip) {
    return WaitUntil([&] { return CardRegistry::Instance().FindCard(ip) != nullptr; });
}

class CardServerLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(100, 200);
    }
    void TearDown() override {
        CloseServer();
        ResetSettings();
    }
};

TEST_F(CardServerLifecycle, CardsThatHangUpLeaveNoDescriptorBehind) {
    constexpr int kCycles = 1000;
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card live(test::TestAddress(0));
    ASSERT_TRUE(live.Join(port));
    ASSERT_TRUE(Registered(live.Ip()));
    const std::size_t before = OpenDescriptors();

    // Each card from an address of its own, so no reconnect replaces an older record.
    for (int i = 0; i < kCycles; ++i) {
        Card card(test::TestClientAddress(i));
        ASSERT_TRUE(card.Join(port)) << "cycle " << i;
    }

    EXPECT_TRUE(WaitUntil([&] { return CardRegistry::Instance().Size() == 1 && OpenDescriptors() == before; }))
        << CardRegistry::Instance().Size() << " records, " << OpenDescriptors() << " descriptors, "
        << before << " before";
    // A card that went away is unknown, as if it had never connected; the live one still
    // answers over its connection.
    EXPECT_EQ(StartPlay_Net(test::TestClientAddress(kCycles - 1).c_str(), kNetModeViaServer), 1);
    live.AnswerNextFrame();
    EXPECT_EQ(StartPlay_Net(live.Ip().c_str(), kNetModeViaServer), 0);
}

TEST_F(CardServerLifecycle, SilentPeerBlocksNeitherOtherCardsNorCloseServer) {
    // Far longer than the test may take: nothing below may wait for it.
    SetTimeOut(100, 20000);
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card silent(test::TestAddress(0));
    ASSERT_TRUE(silent.Join(port, /*answer=*/false));

    Card other(test::TestAddress(1));
    ASSERT_TRUE(other.Join(port));
    EXPECT_TRUE(Registered(other.Ip())) << "a silent peer held up the next card";

    const auto start = platform::monotonic_ms();
    EXPECT_EQ(CloseServer(), 0);
    // Well under 100 ms on an idle machine; the window allows for a loaded one.
    EXPECT_LT(platform::monotonic_ms() - start, 1000);
    EXPECT_EQ(RunningCardServers(), 0u);
}

TEST_F(CardServerLifecycle, CloseServerDoesNotWaitForAnExchangeInProgress) {
    SetTimeOut(100, 20000);
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card card(test::TestAddress(0));
    ASSERT_TRUE(card.Join(port));
    ASSERT_TRUE(Registered(card.Ip()));

    // A send to the card, which takes the frame and never answers.
    std::atomic<int> result{-1};
    std::thread sending([&] { result = StartPlay_Net(card.Ip().c_str(), kNetModeViaServer); });
    EXPECT_FALSE(card.Read(19).empty());

    const auto start = platform::monotonic_ms();
    EXPECT_EQ(CloseServer(), 0);
    EXPECT_LT(platform::monotonic_ms() - start, 1000);
    sending.join();
    EXPECT_EQ(result.load(), 2);
}

TEST_F(CardServerLifecycle, OpenServerReportsWhetherItListens) {
    const auto busy = test::TestServerPort(0);
    const auto free = test::TestServerPort(1);
    // Another program listens on the port, on one of the addresses the server would take.
    const platform::Socket other = platform::open_tcp_socket();
    ASSERT_TRUE(platform::bind_socket(other.get(), {*ParseDottedIpv4(test::TestAddress(1)), busy}));
    ASSERT_TRUE(platform::listen_socket(other.get(), 5));

    EXPECT_EQ(OpenServer(busy), 1);
    EXPECT_EQ(RunningCardServers(), 0u);

    // Listening already when it returns: a card connects at the first try.
    ASSERT_EQ(OpenServer(free), 0);
    Card card(test::TestAddress(0));
    EXPECT_EQ(card.Connect(free), platform::ConnectOutcome::Connected);
    EXPECT_EQ(RunningCardServers(), 1u);
}

TEST_F(CardServerLifecycle, OpeningThePortItServesAgainKeepsTheRunningServer) {
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card card(test::TestAddress(0));
    ASSERT_TRUE(card.Join(port));
    ASSERT_TRUE(Registered(card.Ip()));
    const auto record = CardRegistry::Instance().FindCard(card.Ip());

    // A demo's button clicked twice, a service restarted in-process.
    EXPECT_EQ(OpenServer(port), 0);
    EXPECT_EQ(OpenServer(port + 65536), 0) << "the same low 16 bits";
    EXPECT_EQ(RunningCardServers(), 1u);
    EXPECT_EQ(CardRegistry::Instance().FindCard(card.Ip()), record) << "its cards stay registered";
    card.AnswerNextFrame();
    EXPECT_EQ(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer), 0);
}

std::string ServerCards(int size) {
    std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 1)), '#');
    const int result = GetServerCards(buffer.data(), size);
    return result >= 0 ? std::to_string(result) + ":" + buffer.data() : std::to_string(result);
}

TEST_F(CardServerLifecycle, GetServerCardsListsTheRegisteredCardsInOrderOfConnection) {
    const auto port = test::TestServerPort(0);
    EXPECT_EQ(GetServerCards(nullptr, 0), -1);
    EXPECT_EQ(ServerCards(1), "0:");
    ASSERT_EQ(OpenServer(port), 0);
    Card second(test::TestAddress(1)), first(test::TestAddress(0));
    ASSERT_TRUE(second.Join(port));
    ASSERT_TRUE(Registered(second.Ip()));
    ASSERT_TRUE(first.Join(port));
    ASSERT_TRUE(Registered(first.Ip()));

    const std::string list = second.Ip() + "," + first.Ip();
    const int needed = static_cast<int>(list.size()) + 1;
    EXPECT_EQ(GetServerCards(nullptr, 1000), -needed);
    EXPECT_EQ(ServerCards(-5), std::to_string(-needed));
    EXPECT_EQ(ServerCards(needed - 1), std::to_string(-needed)) << "no room for the zero";
    EXPECT_EQ(ServerCards(needed), "2:" + list);

    // A buffer too small is left as it was.
    char untouched[4] = {'x', 'y', 'z', '\0'};
    GetServerCards(untouched, 3);
    EXPECT_STREQ(untouched, "xyz");

    second.HangUp();
    EXPECT_TRUE(WaitUntil([&] { return ServerCards(needed) == "1:" + first.Ip(); })) << ServerCards(needed);
}

// A thread following the card list waits without polling and wakes for each change:
// a card registered, a card gone, the server closed.
TEST_F(CardServerLifecycle, WaitServerCardsChangeWakesForEachChangeOfTheList) {
    const auto port = test::TestServerPort(0);
    const int start = WaitServerCardsChange(-1, 0);
    EXPECT_EQ(WaitServerCardsChange(start, 0), start) << "nothing changed: the number at once";
    EXPECT_EQ(WaitServerCardsChange(start, -5), start) << "a negative wait is no wait";
    ASSERT_EQ(OpenServer(port), 0);
    Card card(test::TestAddress(0));

    // Each step changes the list while a thread waits for it with a wait far longer than
    // the step takes; the waiter must come back with a new number and see the change.
    const auto waitAcross = [&](int seen, const std::function<void()>& change) {
        std::promise<int> woke;
        std::thread waiter([&] { woke.set_value(WaitServerCardsChange(seen, 60000)); });
        change();
        const int now = woke.get_future().get();
        waiter.join();
        return now;
    };
    const int joined = waitAcross(start, [&] { ASSERT_TRUE(card.Join(port)); });
    EXPECT_NE(joined, start);
    EXPECT_EQ(ServerCards(64), "1:" + card.Ip());
    const int left = waitAcross(joined, [&] { card.HangUp(); });
    EXPECT_NE(left, joined);
    EXPECT_EQ(ServerCards(64), "0:");

    ASSERT_TRUE(card.Join(port));
    ASSERT_TRUE(Registered(card.Ip()));
    const int held = WaitServerCardsChange(-1, 0);
    const int closed = waitAcross(held, [&] { EXPECT_EQ(CloseServer(), 0); });
    EXPECT_NE(closed, held);
    EXPECT_EQ(ServerCards(64), "0:");
}

TEST_F(CardServerLifecycle, ACardThatHangsUpUnderAnExchangeEndsItAndLeavesNothingBehind) {
    SetTimeOut(100, 20000);
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card card(test::TestAddress(0));
    ASSERT_TRUE(card.Join(port));
    ASSERT_TRUE(Registered(card.Ip()));
    const auto record = CardRegistry::Instance().FindCard(card.Ip());
    const std::size_t before = OpenDescriptors();

    std::atomic<int> result{-1};
    std::thread sending([&] { result = StartPlay_Net(card.Ip().c_str(), kNetModeViaServer); });
    ASSERT_FALSE(card.Read(19).empty());
    const auto start = platform::monotonic_ms();
    card.HangUp();
    sending.join();
    // Woken by the server's drop, not by the 20 s receive time-out.
    EXPECT_LT(platform::monotonic_ms() - start, 5000);
    EXPECT_EQ(result.load(), 2);
    EXPECT_FALSE(record->Active);
    EXPECT_FALSE(record->Socket.valid()) << "closed by the exchange when it ended";
    EXPECT_EQ(CardRegistry::Instance().FindCard(card.Ip()), nullptr);
    EXPECT_EQ(OpenDescriptors(), before - 2) << "the card's own socket and the server's end";
}

TEST_F(CardServerLifecycle, SendsToACardNeverWakeTheServer) {
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    Card card(test::TestAddress(0));
    ASSERT_TRUE(card.Join(port));
    ASSERT_TRUE(Registered(card.Ip()));

    const std::uint64_t before = CardServerWakeUpsForTest();
    for (int i = 0; i < 5; ++i) {
        card.AnswerNextFrame();
        EXPECT_EQ(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer), 0);
        card.WaitAnswered();
    }
    EXPECT_EQ(CardServerWakeUpsForTest(), before) << "woken by a card's reply or the end of an exchange";
}

// Cards that all connect in the same moment, as a fleet does after a power cut: each one
// is greeted and registered, none waits for a greeting that never comes.
TEST_F(CardServerLifecycle, AFleetArrivingAtOnceIsGreetedWhole) {
    constexpr int kCards = 600;
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    std::vector<platform::Socket> cards;
    for (int i = 0; i < kCards; ++i) {
        platform::Socket socket = platform::open_tcp_socket();
        ASSERT_TRUE(platform::set_nonblocking(socket));
        ASSERT_TRUE(platform::bind_socket(socket.get(), {*ParseDottedIpv4(test::TestClientAddress(i)), 0}));
        // Non-blocking: returns at once, the handshakes go on together.
        platform::connect_socket(socket, {*ParseDottedIpv4(test::TestClientAddress(i)), port}, 0);
        cards.push_back(std::move(socket));
    }
    std::vector<std::size_t> greeted(kCards, 0);
    int complete = 0;
    const auto deadline = platform::monotonic_ms() + 20000;
    while (complete < kCards && platform::monotonic_ms() < deadline) {
        for (int i = 0; i < kCards; ++i) {
            if (greeted[i] == kGreetingSize) continue;
            std::uint8_t buffer[kGreetingSize];
            const auto received = platform::receive_bytes(cards[i].get(), buffer, kGreetingSize - greeted[i], 0);
            if (received.status != platform::ReceiveStatus::Data) continue;
            greeted[i] += received.bytes;
            if (greeted[i] == kGreetingSize) {
                platform::send_bytes(cards[i].get(), kAccepted.data(), kAccepted.size(), kWaitMs);
                ++complete;
            }
        }
        platform::sleep_ms(1);
    }
    EXPECT_EQ(complete, kCards) << "cards left waiting for their greeting";
    EXPECT_TRUE(WaitUntil([&] { return CardRegistry::Instance().Size() == static_cast<std::size_t>(kCards); }))
        << CardRegistry::Instance().Size();
}

}  // namespace
}  // namespace tavex
