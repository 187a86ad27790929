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
#include "support/dial_in_card.h"
#include "support/dial_in_fleet.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/card_server.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

constexpr int kWaitMs = 3000;  // generous deadline for things that normally take a few ms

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
using Card = test::DialInCard;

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
        << CardRegistry::Instance().Size() << " records, " << OpenDescriptors() << " descriptors, " << before
        << " before";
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
    EXPECT_EQ(card.Connect(free), test::Dialled::Connected);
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
    // From the test's client addresses on; every handshake goes on at once.
    test::DialInFleet::Counts counts;
    test::DialInFleet fleet(kCards, test::ParseIpv4(test::TestClientAddress(0)), counts);
    fleet.Dial(0, kCards, /*each card's own address*/ 0, port);
    const auto deadline = platform::monotonic_ms() + 20000;
    while (counts.greeted < kCards && platform::monotonic_ms() < deadline) fleet.Serve(100);
    EXPECT_EQ(counts.greeted.load(), kCards) << "cards left waiting for their greeting";
    EXPECT_TRUE(WaitUntil([&] { return CardRegistry::Instance().Size() == static_cast<std::size_t>(kCards); }))
        << CardRegistry::Instance().Size();
}

}  // namespace
}  // namespace tavex
