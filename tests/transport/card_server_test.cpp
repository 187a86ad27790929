// SPDX-License-Identifier: Apache-2.0
// The card connection server against real card connections on loopback: each fake card
// is a TCP client bound to one of the test's own addresses, so the server sees that
// address as its IP.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <dlfcn.h>
#include <unistd.h>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/dial_in_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/card_server.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

constexpr int kWaitMs = 3000;  // generous deadline for things that normally take a few ms
using test::kGreetingSize;

using test::TestAddress;
using test::TestServerPort;

template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = kWaitMs) {
    const auto deadline = platform::monotonic_ms() + timeoutMs;
    while (!condition()) {
        if (platform::monotonic_ms() >= deadline) return false;
        std::this_thread::yield();
        platform::sleep_ms(1);
    }
    return true;
}

// The card's "accepted" answer (to the greeting and to every command).
const test::Bytes kAccepted = test::AcceptedAnswer();

// A card that opens its own connection to the host's server, from the running test's
// address in that slot.
class ConnectingCard : public test::DialInCard {
public:
    explicit ConnectingCard(int slot) : DialInCard(TestAddress(slot)) {}
};

bool Registered(const std::string& ip) {
    return WaitUntil([&] { return CardRegistry::Instance().FindCard(ip) != nullptr; });
}

class CardServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(100, 50);
    }
    void TearDown() override {
        EXPECT_EQ(CloseServer(), 0);
        ResetSettings();
    }
};

TEST(ServerGreeting, FrameCarriesClockDigitsBetweenFixedTexts) {
    const auto greeting = BuildServerGreeting("2024031505143005");
    ASSERT_TRUE(greeting);
    const std::vector<std::uint8_t> expected = {0xFE, 0x5C, 0x4B, 0x89, 0x2A, 0,   0,   0,    0x62, 0,   0,
                                                0,    0,    0x17, 0,    0,    0,   '1', '#',  '2',  '0', '2',
                                                '4',  '0',  '3',  '1',  '5',  '0', '5', '1',  '4',  '3', '0',
                                                '0',  '5',  '#',  '0',  '5',  '0', '#', 0xFF, 0xFF};
    EXPECT_EQ(greeting->bytes(), expected);
}

TEST_F(CardServerTest, NewCardIsGreetedWithTheClockAndRegistered) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    EXPECT_EQ(ServerPort(), TestServerPort(0));
    ConnectingCard card(0);
    // Not answering the greeting must not keep the card out of the registry.
    ASSERT_TRUE(card.Join(TestServerPort(0), /*answerGreeting=*/false));
    const auto greeting = card.Greeting();

    ASSERT_EQ(greeting.size(), kGreetingSize);
    const std::vector<std::uint8_t> header = {0xFE, 0x5C, 0x4B, 0x89, 0x2A, 0, 0, 0, 0x62, 0, 0, 0, 0, 0x17, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(greeting.begin(), greeting.begin() + 17), header);
    const std::string payload(greeting.begin() + 17, greeting.begin() + 40);
    EXPECT_EQ(payload.substr(0, 2), "1#");
    EXPECT_EQ(payload.substr(18), "#050#");
    const std::string digits = payload.substr(2, 16);
    for (char c : digits) ASSERT_TRUE(c >= '0' && c <= '9') << digits;
    const auto field = [&](int at) { return std::stoi(digits.substr(at, 2)); };
    EXPECT_GE(std::stoi(digits.substr(0, 4)), 2000);
    EXPECT_TRUE(field(4) >= 1 && field(4) <= 12) << digits;
    EXPECT_TRUE(field(6) >= 1 && field(6) <= 31) << digits;
    EXPECT_TRUE(field(8) >= 0 && field(8) <= 6) << digits;  // day of the week, Sunday 00
    EXPECT_TRUE(field(10) <= 23 && field(12) <= 59 && field(14) <= 60) << digits;
    EXPECT_EQ(greeting[40], 0xFF);
    EXPECT_EQ(greeting[41], 0xFF);

    ASSERT_TRUE(Registered(card.Ip()));
    auto& registry = CardRegistry::Instance();
    EXPECT_EQ(registry.Size(), 1u);
    // The address is matched as the whole text, byte for byte.
    const std::string ip = card.Ip();
    const std::size_t lastPart = ip.rfind('.') + 1;
    const std::string nearMisses[] = {ip.substr(0, ip.size() - 1), ip + "0",
                                      ip.substr(0, lastPart) + "0" + ip.substr(lastPart)};
    for (const auto& near : nearMisses) {
        EXPECT_EQ(registry.FindCard(near), nullptr) << near;
    }
}

TEST_F(CardServerTest, ReconnectReplacesTheRecordAndClosesTheOldConnection) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard first(0);
    ASSERT_TRUE(first.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(first.Ip()));
    const auto oldRecord = CardRegistry::Instance().FindCard(first.Ip());

    ConnectingCard again(0);
    ASSERT_TRUE(again.Join(TestServerPort(0)));
    ASSERT_TRUE(WaitUntil([&] { return CardRegistry::Instance().FindCard(again.Ip()) != oldRecord; }));

    EXPECT_EQ(CardRegistry::Instance().Size(), 1u);
    EXPECT_NE(CardRegistry::Instance().FindCard(again.Ip()), nullptr);
    // The old record is dropped just after the new one is filed, outside the registry's lock.
    EXPECT_TRUE(WaitUntil([&] { return !oldRecord->Active; }));
    EXPECT_TRUE(first.SeesEndOfConnection());
}

// Two peers behind one address take the card from each other: after a run of new
// connections from one address, sends to it say so in the trace; one reconnect does not.
TEST_F(CardServerTest, AnAddressThatKeepsConnectingAnewIsNamedInTheTrace) {
    struct Notes {
        std::mutex lock;
        std::vector<std::string> seen;
    } notes;
    const auto collect = [](const TavexTraceEvent* event, void* context) {
        if (event->kind != TAVEX_TRACE_NOTE) return;
        auto& n = *static_cast<Notes*>(context);
        std::lock_guard<std::mutex> hold(n.lock);
        n.seen.push_back(event->note);
    };
    ASSERT_EQ(SetTraceCallback(collect, &notes), 0);
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    const auto sendAfter = [&](int connections) {
        std::vector<std::unique_ptr<ConnectingCard>> peers;
        std::shared_ptr<CardRecord> last;
        for (int c = 0; c < connections; ++c) {
            peers.push_back(std::make_unique<ConnectingCard>(0));
            EXPECT_TRUE(peers.back()->Join(TestServerPort(0)));
            EXPECT_TRUE(WaitUntil([&] {
                const auto now = CardRegistry::Instance().FindCard(peers.back()->Ip());
                return now != nullptr && now != last;
            }));
            last = CardRegistry::Instance().FindCard(peers.back()->Ip());
        }
        peers.back()->AnswerFrames(0);
        {
            std::lock_guard<std::mutex> hold(notes.lock);
            notes.seen.clear();
        }
        EXPECT_EQ(StartPlay_Net(peers.back()->Ip().c_str(), kNetModeViaServer), 0);
        std::lock_guard<std::mutex> hold(notes.lock);
        for (const auto& note : notes.seen) {
            if (note.find("connected anew") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_FALSE(sendAfter(2)) << "a card that reconnects once is no reason to speak";
    EXPECT_TRUE(sendAfter(4)) << "three new connections in a row from one address";
    SetTraceCallback(nullptr, nullptr);
}

TEST_F(CardServerTest, TwoCardsGiveTwoRecordsInOrderOfConnection) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard a(0), b(1);
    ASSERT_TRUE(a.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(a.Ip()));
    ASSERT_TRUE(b.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(b.Ip()));

    EXPECT_EQ(CardRegistry::Instance().Addresses(), (std::vector<std::string>{a.Ip(), b.Ip()}));
}

TEST_F(CardServerTest, ViaServerSendTravelsOverTheCardsConnection) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard card(0);
    ASSERT_TRUE(card.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(card.Ip()));
    card.AnswerFrames(0);

    EXPECT_EQ(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer), 0);
    card.StopAnswering();
    ASSERT_EQ(card.Frames().size(), 1u);
    const std::vector<std::uint8_t> startPlay = {0xFE, 0x5C, 0x4B, 0x89, 0x13, 0, 0, 0,    0x51, 0,
                                                 0,    0,    0,    0,    0,    0, 0, 0xFF, 0xFF};
    EXPECT_EQ(card.Frames()[0], startPlay);

    // An address that never connected: nothing to send over, result 1.
    EXPECT_EQ(StartPlay_Net(TestAddress(1).c_str(), kNetModeViaServer), 1);
}

// However the card's answer to the greeting arrives, no piece of it is taken for a
// command's answer: each of the calls that follow is confirmed by its own.
TEST_F(CardServerTest, NoPieceOfTheGreetingAnswerIsTakenForACommandsAnswer) {
    std::mt19937 random(7);
    test::Bytes noise(1 << 20);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const test::Bytes head(kAccepted.begin(), kAccepted.begin() + 7), tail(kAccepted.begin() + 7, kAccepted.end());
    struct Case {
        const char* name;
        int receiveTimeOutMs;  // also how long the server waits for the greeting's answer
        std::function<void(ConnectingCard&)> answer;
    };
    const Case cases[] = {
        {"in two pieces 50 ms apart", 500,
         [&](ConnectingCard& card) {
             card.Send(head);
             platform::sleep_ms(50);
             card.Send(tail);
         }},
        // Registered when the time runs out: the rest is skipped as an answer owed.
        {"in two pieces, the time running out between them", 40,
         [&](ConnectingCard& card) {
             card.Send(head);
             platform::sleep_ms(120);
             card.Send(tail);
         }},
        {"one byte at a time", 500,
         [&](ConnectingCard& card) {
             for (std::uint8_t byte : kAccepted) {
                 card.Send({byte});
                 platform::sleep_ms(2);
             }
         }},
        {"after 1 MB of line noise", 1000,
         [&](ConnectingCard& card) {
             card.Send(noise);
             card.Send(kAccepted);
         }},
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimeOut(1000, c.receiveTimeOutMs);
        const std::uint16_t port = TestServerPort(slot);
        ASSERT_EQ(OpenServer(port), 0);
        ConnectingCard card(slot++);
        ASSERT_TRUE(card.Join(port, /*answerGreeting=*/false));
        c.answer(card);
        ASSERT_TRUE(Registered(card.Ip()));
        SetTimeOut(1000, 1000);
        card.AnswerFrames(0);
        for (int call = 0; call < 10; ++call) {
            EXPECT_EQ(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer), 0) << "call " << call;
        }
        card.StopAnswering();
        EXPECT_EQ(card.Frames().size(), 10u) << "each call's frame once";
        EXPECT_EQ(CloseServer(), 0);
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVEX_SANITIZED_BUILD 1
#endif
#endif

// With the host's descriptors used up, a send to a card already held needs none of its
// own, and a card that connects meanwhile is turned away at once (it can dial another
// host) instead of waiting in the backlog.
TEST_F(CardServerTest, HeldCardsAreServedAndNewOnesTurnedAwayWithTheDescriptorsUsedUp) {
#ifdef TAVEX_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' checks themselves open files (/proc/self/maps) on a call";
#endif
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard card(0);
    ASSERT_TRUE(card.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(card.Ip()));
    card.AnswerFrames(0);
    SetTimeOut(1000, 1000);
    // The newcomer's own socket is made while there are descriptors.
    const std::uint32_t newcomerAddress = *ParseDottedIpv4(TestAddress(1));
    platform::Socket newcomer = platform::open_tcp_socket();
    ASSERT_TRUE(platform::bind_socket(newcomer.get(), {newcomerAddress, 0}));

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    std::vector<int> filling;
    {
        // No free descriptor below the limit: every open now fails.
        int highest = 0;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (const dirent* entry = readdir(fds)) highest = std::max(highest, std::atoi(entry->d_name));
            closedir(fds);
        }
        limit.rlim_cur = static_cast<rlim_t>(highest) + 1;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
        for (int fd; (fd = dup(0)) >= 0;) filling.push_back(fd);
    }
    std::vector<int> results;
    for (int call = 0; call < 10; ++call) results.push_back(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer));
    const bool connected = platform::connect_socket(newcomer, {newcomerAddress, TestServerPort(0)}, kWaitMs) ==
                           platform::ConnectOutcome::Connected;
    std::uint8_t first[64];
    const auto seen = platform::receive_bytes(newcomer.get(), first, sizeof first, kWaitMs);
    for (int fd : filling) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    for (std::size_t call = 0; call < results.size(); ++call) EXPECT_EQ(results[call], 0) << "call " << call;
    card.StopAnswering();
    EXPECT_EQ(card.Frames().size(), 10u);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(seen.status == platform::ReceiveStatus::Closed || seen.status == platform::ReceiveStatus::Failed)
        << "the newcomer was not turned away";
    EXPECT_EQ(CardRegistry::Instance().FindCard(TestAddress(1)), nullptr);
}

TEST_F(CardServerTest, DropServerCardClosesOneCardsConnection) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard dropped(0), kept(1);
    ASSERT_TRUE(dropped.Join(TestServerPort(0)));
    ASSERT_TRUE(kept.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(dropped.Ip()));
    ASSERT_TRUE(Registered(kept.Ip()));

    EXPECT_EQ(DropServerCard(dropped.Ip().c_str()), 0);
    EXPECT_TRUE(dropped.SeesEndOfConnection());
    EXPECT_EQ(CardRegistry::Instance().Addresses(), std::vector<std::string>{kept.Ip()});
    EXPECT_EQ(StartPlay_Net(dropped.Ip().c_str(), kNetModeViaServer), 1);
    for (const char* none : {"", "127.000.0.1", "not an address"}) EXPECT_EQ(DropServerCard(none), 1) << none;
    EXPECT_EQ(DropServerCard(dropped.Ip().c_str()), 1) << "already gone";
    EXPECT_EQ(DropServerCard(nullptr), 1);

    // It may come back.
    ConnectingCard again(0);
    ASSERT_TRUE(again.Join(TestServerPort(0)));
    EXPECT_TRUE(Registered(again.Ip()));
}

TEST_F(CardServerTest, CloseServerStopsEverythingAndTheSamePortOpensAgain) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard card(0);
    ASSERT_TRUE(card.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(card.Ip()));
    const auto record = CardRegistry::Instance().FindCard(card.Ip());

    EXPECT_EQ(CloseServer(), 0);
    EXPECT_EQ(RunningCardServers(), 0u);
    EXPECT_EQ(CardRegistry::Instance().Size(), 0u);
    EXPECT_FALSE(record->Active);
    EXPECT_TRUE(card.SeesEndOfConnection());
    ConnectingCard late(1);
    EXPECT_EQ(late.Connect(TestServerPort(0)), test::Dialled::Refused);

    // The server closed the card connection first, so the port has connections in
    // TIME_WAIT; it must still open again.
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ASSERT_TRUE(late.Join(TestServerPort(0)));
    EXPECT_TRUE(Registered(late.Ip()));
    EXPECT_EQ(RunningCardServers(), 1u);
}

TEST_F(CardServerTest, PortInUseEndsTheNewServerAndLeavesTheRegistryAlone) {
    // Another program listens on the port.
    const platform::Socket other = platform::open_tcp_socket();
    platform::set_reuse_address(other.get());
    ASSERT_TRUE(platform::bind_socket(other.get(), {0, TestServerPort(1)}));
    ASSERT_TRUE(platform::listen_socket(other.get(), 5));

    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard card(0);
    ASSERT_TRUE(card.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(card.Ip()));

    EXPECT_EQ(OpenServer(TestServerPort(1)), 1);
    // No server starts on the busy port; the first keeps serving and its record was not
    // dropped by a server that never listened.
    EXPECT_TRUE(WaitUntil([] { return RunningCardServers() == 1u; }));
    EXPECT_NE(CardRegistry::Instance().FindCard(card.Ip()), nullptr);
}

TEST_F(CardServerTest, SecondServerOnAnotherPortSharesTheRegistry) {
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard early(0);
    ASSERT_TRUE(early.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(early.Ip()));
    const auto dropped = CardRegistry::Instance().FindCard(early.Ip());

    ASSERT_EQ(OpenServer(TestServerPort(1)), 0);
    // A server that starts listening empties the registry and closes what it drops.
    ConnectingCard viaSecond(1);
    ASSERT_TRUE(viaSecond.Join(TestServerPort(1)));
    ASSERT_TRUE(Registered(viaSecond.Ip()));
    EXPECT_FALSE(dropped->Active);
    EXPECT_TRUE(early.SeesEndOfConnection());

    ConnectingCard viaFirst(2);
    ASSERT_TRUE(viaFirst.Join(TestServerPort(0)));
    ASSERT_TRUE(Registered(viaFirst.Ip()));
    EXPECT_EQ(CardRegistry::Instance().Addresses(), (std::vector<std::string>{viaSecond.Ip(), viaFirst.Ip()}));
    EXPECT_EQ(RunningCardServers(), 2u);

    // One CloseServer stops both.
    EXPECT_EQ(CloseServer(), 0);
    EXPECT_EQ(RunningCardServers(), 0u);
    EXPECT_TRUE(viaSecond.SeesEndOfConnection());
    EXPECT_TRUE(viaFirst.SeesEndOfConnection());
}

TEST_F(CardServerTest, SendsToTwoCardsRunSideBySideSendsToOneCardInTurn) {
    // Each card answers a frame this long after it arrived.
    constexpr int kReplyDelayMs = 200;
    SetTimeOut(500, 500);
    ASSERT_EQ(OpenServer(TestServerPort(0)), 0);
    ConnectingCard a(0), b(1);
    for (auto* card : {&a, &b}) {
        ASSERT_TRUE(card->Join(TestServerPort(0)));
        ASSERT_TRUE(Registered(card->Ip()));
        card->AnswerFrames(kReplyDelayMs);
    }

    const auto timeTwoSends = [](const std::string& first, const std::string& second) {
        std::atomic<int> results[2] = {-1, -1};
        const auto start = platform::monotonic_ms();
        std::thread one([&] { results[0] = StartPlay_Net(first.c_str(), kNetModeViaServer); });
        std::thread two([&] { results[1] = StartPlay_Net(second.c_str(), kNetModeViaServer); });
        one.join();
        two.join();
        EXPECT_EQ(results[0].load(), 0);
        EXPECT_EQ(results[1].load(), 0);
        return platform::monotonic_ms() - start;
    };

    // Two cards: about the time of one exchange, well under two in a row (> 400 ms).
    const auto twoCards = timeTwoSends(a.Ip(), b.Ip());
    EXPECT_GE(twoCards, kReplyDelayMs);
    EXPECT_LT(twoCards, 2 * kReplyDelayMs - 40) << "sends to different cards waited for each other";

    // One card: the second frame goes out only after the first exchange got its reply.
    timeTwoSends(b.Ip(), b.Ip());
    const auto arrivals = b.Arrivals();
    ASSERT_EQ(arrivals.size(), 3u) << "frames of two exchanges arrived together";
    EXPECT_GE(arrivals[2] - arrivals[1], kReplyDelayMs);
}

TEST(CardRegistryTest, ReplacedRecordIsClosedWhenItsExchangeEndsWithoutBlockingLookups) {
    auto& registry = CardRegistry::Instance();
    registry.Clear();
    const std::string card = TestAddress(0), other = TestAddress(1);
    const std::uint32_t cardAddress = *ParseDottedIpv4(card), otherAddress = *ParseDottedIpv4(other);
    const auto oldRecord = registry.Register(platform::open_udp_socket(), cardAddress, 1).record;
    registry.Register(platform::open_udp_socket(), otherAddress, 2);
    EXPECT_EQ(registry.Size(), 2u);
    ASSERT_EQ(registry.FindCard(card), oldRecord);
    const platform::SocketHandle oldSocket = oldRecord->Socket.get();

    {
        // An exchange with the card is under way (in another thread than the one that
        // replaces the record, as in the library).
        std::lock_guard<std::mutex> exchange(oldRecord->exchangeLock);
        CardRegistry::Registration replacing;
        std::thread([&] { replacing = registry.Register(platform::open_udp_socket(), cardAddress, 3); }).join();
        // The registry changed at once, without waiting for the exchange ...
        EXPECT_EQ(replacing.replaced, oldRecord);
        EXPECT_EQ(registry.FindCard(card), replacing.record);
        EXPECT_NE(registry.FindCard(other), nullptr);
        // ... the old record is dropped, but the socket in use is not closed under the
        // exchange.
        EXPECT_FALSE(oldRecord->Active);
        EXPECT_EQ(oldRecord->Socket.get(), oldSocket);
    }
    // What the exchange does when it ends.
    CloseIfDropped(*oldRecord);
    EXPECT_FALSE(oldRecord->Socket.valid());

    registry.Clear();
    EXPECT_EQ(registry.Size(), 0u);
    EXPECT_EQ(registry.FindCard(other), nullptr);
}

std::size_t ThreadsOfThisProcess() {
    std::size_t threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') ++threads;
        }
        closedir(tasks);
    }
    return threads;
}

// Loads the shared library, lets a card connect to its server and unloads it. Returns
// the step that went wrong, 0 when none did.
int UnloadWhileServing(const std::string& path) {
    // A thread started and ended first lets a runtime start its own helper threads (as
    // ThreadSanitizer does at the first thread), so they count among those before loading.
    std::thread([] {}).join();
    const std::size_t threadsBefore = ThreadsOfThisProcess();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using OpenServerFunction = int (*)(int);
    auto openServer = reinterpret_cast<OpenServerFunction>(dlsym(library, "OpenServer"));
    if (openServer == nullptr) return 3;
    openServer(TestServerPort(0));
    openServer(TestServerPort(1));
    ConnectingCard card(0);
    if (!card.Join(TestServerPort(0))) return 4;

    if (dlclose(library) != 0) return 5;
    // Every server thread has ended, the card connection and the ports are closed.
    if (ThreadsOfThisProcess() != threadsBefore) return 6;
    if (!card.SeesEndOfConnection()) return 7;
    ConnectingCard late(1);
    if (late.Connect(TestServerPort(0)) != test::Dialled::Refused) return 8;
    if (late.Connect(TestServerPort(1)) != test::Dialled::Refused) return 9;
    return 0;
}

TEST(CardServerUnload, UnloadingTheLibraryStopsItsServers) {
    const std::string path = TAVEX_SHARED_LIBRARY_PATH;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process: a server thread left running in unmapped code would crash it,
    // one that never wakes would hang it (the alarm ends that).
    EXPECT_EXIT(
        {
            alarm(10);
            std::exit(UnloadWhileServing(path));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavex
