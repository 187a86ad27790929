// SPDX-License-Identifier: Apache-2.0
// The gateway loaded, cut off and shared: every command carried out at most once,
// answered by the one gateway holding its card, or reported lost.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "gateway/fleet.h"
#include "gateway/tcp_proxy.h"

namespace tavex::test {
namespace {

using Clock = std::chrono::steady_clock;
using cardsim::test::CardSimProcess;

// The id doubles as the text in the tests that count arrivals at a card, so a frame there can be
// traced to its command. No expiry is set; a test that wants one adds it to the returned object.
nlohmann::json TextCommand(const std::string& id, const std::string& text) {
    return {{"id", id}, {"client", "app"}, {"command", "text"}, {"args", {text}}};
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor without __has_feature could not parse the
// call with an argument, not even behind a defined() && on the same line.
#define TAVEX_SANITIZED_BUILD 1
#endif
#endif

std::string ProxyHost() { return "127.231." + std::to_string(FleetIndex() + 1) + ".2"; }

// A card that dials `servers` ("IP:PORT" each) in turn, answering each frame late.
std::unique_ptr<CardSimProcess> SlowCard(int k, const std::vector<std::string>& servers, int lateMs) {
    // Joined with commas in the order given, which is the order of preference the tests rely on:
    // the first entry is the gateway expected to hold the card, the later ones are its backups.
    std::string list;
    for (const auto& s : servers) list += (list.empty() ? "" : ",") + s;
    // A lateMs of 0 is used where a test needs SlowCard only for its free choice of server
    // addresses, for instance to dial through a proxy.
    return std::make_unique<CardSimProcess>(std::vector<std::string>{
        "--address", CardIp(k), "--connect", list, "--reply", "late:" + std::to_string(lateMs)});
}
std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }

// How often each text reached the card.
std::map<std::string, int> TextsAtCard(const CardSimProcess& card, const std::vector<std::string>& texts) {
    // The text is searched for with its quotes, so "f1" is not found in a frame that carries
    // "f10". A frame counts once per text. The += also creates entries that stay 0, which lets
    // callers use at() on a text that never arrived, provided the card got at least one frame.
    std::map<std::string, int> seen;
    for (const auto& frame : CardFrames(card)) {
        for (const auto& t : texts) seen[t] += frame.find("\"" + t + "\"") != std::string::npos;
    }
    return seen;
}

// Every test here starts from the broker and the watcher that the base fixture brings, and starts
// its own gateways and cards, since each needs other options or another way of failing.
class Faults : public OneBroker {
protected:
    // Hides the base's Publish, so tests hand over JSON objects and can change a field, such as
    // the expiry, before sending.
    void Publish(const std::string& ip, const nlohmann::json& command) { OneBroker::Publish(ip, command.dump()); }
};

// Two cards on one gateway: the first is flooded while the second gets a single command, which
// must not wait for the first card's queue.
TEST_F(Faults, UnderLoadBusyCardsHoldUpNoOtherFullQueuesAreBusyAndExpiredCommandsNeverRun) {
    // A time-out above the card's lateness: one attempt per command.
    GatewayProcess a("a", GatewayPort(0), {"--queue-limit", "5", "--timeout", "1000"});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    auto busy = SlowCard(0, {Local(GatewayPort(0))}, 200);
    auto idle = DialingCard(1, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(1), "a"), HeldBy("a")).is_null());

    // One running, five waiting: the rest are busy at once. Each takes 200 ms at the card.
    nlohmann::json stale = TextCommand("stale", "stale");
    // The test counts on this expiry being past already. Sent right after f0, the command finds
    // the card occupied and must be answered as expired without being sent to it.
    stale["expires"] = 1;
    Publish(CardIp(0), TextCommand("f0", "f0"));
    Publish(CardIp(0), stale);
    for (int i = 1; i < 20; ++i) Publish(CardIp(0), TextCommand("f" + std::to_string(i), "f" + std::to_string(i)));
    Publish(CardIp(1), TextCommand("other", "other"));
    const nlohmann::json other = watcher_.WaitFor(CardResult(CardIp(1), "a"), WithId("other"));
    ASSERT_EQ(other.value("name", ""), "confirmed") << other.dump();
    // The other card was served while the busy one had most of its queue still waiting.
    const int busyDone = watcher_.Count(CardResult(CardIp(0)), [](const nlohmann::json& r) {
        return r.value("name", "") == "confirmed";
    });
    // At 200 ms a command, a third confirmation comes about 600 ms after the first command starts.
    // More than two here would mean that the idle card's command had waited behind the busy
    // card's.
    EXPECT_LE(busyDone, 2);

    const nlohmann::json expired = watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId("stale"));
    EXPECT_EQ(expired.value("name", ""), "expired") << expired.dump();
    std::vector<std::string> texts;
    int confirmed = 0;
    int refusedBusy = 0;
    for (int i = 0; i < 20; ++i) {
        texts.push_back("f" + std::to_string(i));
        const nlohmann::json r = watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId("f" + std::to_string(i)));
        ASSERT_TRUE(r.is_object()) << "f" << i;
        confirmed += r["name"] == "confirmed";
        // Name and number must agree: a result named busy without 75 is not counted, and the sum
        // below then falls short of 20.
        refusedBusy += r["name"] == "busy" && r["result"] == 75;
    }
    EXPECT_EQ(confirmed + refusedBusy, 20);
    // If no command finishes during the burst, one runs and five wait, so 14 or 15 of the 20 are
    // refused, depending on whether the stale one takes a place. Each command that finishes
    // meanwhile frees a place, so the bound leaves some room.
    EXPECT_GE(refusedBusy, 9);
    texts.push_back("stale");
    const auto seen = TextsAtCard(*busy, texts);
    int atCard = 0;
    for (const auto& [text, n] : seen) {
        EXPECT_LE(n, 1) << text;
        atCard += n;
    }
    EXPECT_EQ(atCard, confirmed);  // busy and expired ones never reached the card
    EXPECT_EQ(seen.at("stale"), 0);
}

// The card dials a first and b second. After a is killed, the same twenty ids are sent again, and
// b has to sort them into those a answered, the one a may have been running, and those that never
// started.
TEST_F(Faults, AKilledGatewaysCommandsRunAtMostOnceAndRetriesAreAnsweredByTheNextHolder) {
    auto a = std::make_unique<GatewayProcess>("a", GatewayPort(0), std::vector<std::string>{"--timeout", "1000"});
    GatewayProcess b("b", GatewayPort(1), {"--timeout", "1000"});
    ASSERT_TRUE(a->WaitReady()) << a->process().output();
    ASSERT_TRUE(b.WaitReady()) << b.process().output();
    auto card = SlowCard(0, {Local(GatewayPort(0)), Local(GatewayPort(1))}, 100);
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) {
        texts.push_back("k" + std::to_string(i));
        Publish(CardIp(0), TextCommand(texts.back(), texts.back()));
    }
    // Killed with commands done, one running and the rest waiting.
    ASSERT_FALSE(watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId("k2")).is_null());
    // SIGKILL leaves the gateway no chance to tell anyone, so the offline word awaited next has to
    // come about without its help.
    a->process().Stop(SIGKILL);
    ASSERT_FALSE(watcher_.WaitFor(Topic("gateways", "a", "online"), HeldBy("a", false)).is_null());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "b"), HeldBy("b"), 20000).is_null()) << b.process().output();
    std::map<std::string, nlohmann::json> fromA;
    for (const auto& t : texts) {
        // A wait of 0 only picks up what the watcher already has. Commands not found here are the
        // ones whose outcome the client does not know.
        const nlohmann::json r = watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId(t), 0);
        if (r.is_object()) fromA[t] = r;
    }
    // The client sends again everything it has no answer for, and what it has too.
    for (const auto& t : texts) Publish(CardIp(0), TextCommand(t, t));
    int repeated = 0;
    int lost = 0;
    for (const auto& t : texts) {
        const nlohmann::json r = watcher_.WaitFor(CardResult(CardIp(0), "b"), WithId(t), 30000);
        ASSERT_TRUE(r.is_object()) << t << "\n" << b.process().output();
        // Three outcomes are allowed: a command a had answered gets that same result again, marked
        // repeated; one that may have been running is reported lost; any other is carried out now
        // and confirmed.
        if (fromA.count(t) != 0) {
            EXPECT_EQ(r.value("repeated", false), true) << r.dump();
            EXPECT_EQ(r["result"], fromA[t]["result"]) << r.dump();
            EXPECT_EQ(r["gateway"], "a") << r.dump();  // it is a's result, told again
            ++repeated;
        } else if (r.value("name", "") == "lost") {
            EXPECT_EQ(r["result"], 76);
            ++lost;
        } else {
            EXPECT_EQ(r.value("name", ""), "confirmed") << r.dump();
        }
    }
    // k0, k1 and k2 at least: the kill came only after k2's result, and the two before it were
    // sent earlier to the same card.
    EXPECT_GE(repeated, 3);
    EXPECT_LE(lost, 1);  // the one running when a died, if any
    for (const auto& [text, n] : TextsAtCard(*card, texts)) {
        EXPECT_LE(n, 1) << text;  // nothing ran twice
        // A lost command may or may not have reached the card before the kill, so exactly one
        // arrival per text can be asked for only when none was lost.
        if (lost == 0) {
            EXPECT_EQ(n, 1) << text;
        }
    }
}

// The card reaches a through a proxy and b directly. That lets the test take away the card's side
// of the connection while a's side stays open, so a gets no close to act on and must learn of the
// move from b's claim.
TEST_F(Faults, AHalfOpenOldHolderLetsGoAndTheNewerConnectionWins) {
    GatewayProcess a("a", GatewayPort(0));
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    ASSERT_TRUE(b.WaitReady()) << b.process().output();
    // On the broker's port number, at an address of its own (card servers listen on every address).
    TcpProxy toA(ProxyHost(), BrokerPort(), "127.0.0.1", GatewayPort(0));
    ASSERT_TRUE(toA.ok());
    // The proxy's address comes first, so the card starts at a. The second address bypasses the
    // proxy and still works after the proxy drops the card.
    auto card = SlowCard(0, {ProxyHost() + ":" + std::to_string(BrokerPort()), Local(GatewayPort(1))}, 0);
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null()) << a.process().output();
    // The card's side goes; a keeps a connection that nothing will ever come through.
    toA.HalfOpen();
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "b"), HeldBy("b"), 20000).is_null());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a", false), 20000).is_null());
    // The log must show both steps: a noticed b's claim, and then closed its own connection rather
    // than merely ceasing to announce the card.
    EXPECT_TRUE(a.process().WaitFor("card " + CardIp(0) + " taken over by gateway b")) << a.process().output();
    EXPECT_TRUE(a.process().WaitFor("its connection here closed")) << a.process().output();
    // Let go at once: the old holder closed the connection nothing came through.
    EXPECT_TRUE(toA.WaitTargetClosed(5000));
    // Before each command is sent, the watcher must have no result for its id; otherwise an answer
    // left from earlier could pass for this one.
    for (const char* id : {"after1", "after2"}) {
        const nlohmann::json r = watcher_.WaitFor(CardResult(CardIp(0)), WithId(id), 0);
        EXPECT_TRUE(r.is_null());
        Publish(CardIp(0), TextCommand(id, id));
        EXPECT_EQ(watcher_.WaitFor(CardResult(CardIp(0), "b"), WithId(id)).value("name", ""), "confirmed");
    }
    // Only the holder answered.
    EXPECT_EQ(watcher_.Count(CardResult(CardIp(0)), WithId("after1")), 1);
    // The predicate accepts any result. No command was sent while a held the card, so even one
    // result from a would mean that the old holder still answers.
    EXPECT_EQ(watcher_.Count(CardResult(CardIp(0), "a"), [](const nlohmann::json&) { return true; }), 0);
}

TEST_F(Faults, AGatewayCutOffFromTheBrokerLetsItsCardsGoToTheirBackupWithinItsGrace) {
    // Only a is given the proxy's address as its broker. b talks to the broker directly, so the
    // cut leaves b and the watcher connected.
    TcpProxy toBroker(ProxyHost(), BrokerPort(), FleetHost(), BrokerPort());
    ASSERT_TRUE(toBroker.ok());
    const int graceMs = 3000;
    GatewayProcess a("a", 0,
                     {"--broker", "mqtt://" + ProxyHost() + ":" + std::to_string(BrokerPort()), "--server-port",
                      std::to_string(GatewayPort(0)), "--broker-grace", std::to_string(graceMs)});
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    ASSERT_TRUE(b.WaitReady()) << b.process().output();
    auto card = SlowCard(0, {Local(GatewayPort(0)), Local(GatewayPort(1))}, 0);
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    // Read before the cut, so the measured time takes in the whole outage: the grace, the card's
    // redial and b's claim.
    const auto cut = Clock::now();
    toBroker.Cut();
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "b"), HeldBy("b"), 30000).is_null()) << a.process().output();
    const double backMs = std::chrono::duration<double, std::milli>(Clock::now() - cut).count();
    std::printf("card back through the backup %.0f ms after the cut (grace %d ms)\n", backMs, graceMs);
    // 3000 ms of grace plus 5000 ms for the card to redial and b to announce it, 8000 ms in all.
    // The wait above allows 30 s, so a slow handover shows up here with its measured time.
    EXPECT_LT(backMs, graceMs + 5000);
    EXPECT_TRUE(a.process().WaitFor("no word from the broker for 3 s: letting the cards go")) << a.process().output();
    Publish(CardIp(0), TextCommand("through-b", "through-b"));
    EXPECT_EQ(watcher_.WaitFor(CardResult(CardIp(0), "b"), WithId("through-b")).value("name", ""), "confirmed");
    // The gateway must have outlived the outage: the same process has to find the broker again
    // once the proxy lets traffic through.
    toBroker.Heal();
    EXPECT_TRUE(a.process().WaitFor("the broker is back", 30000)) << a.process().output();
}

TEST_F(Faults, ASecondGatewayWithTheSameIdStopsAndTheFirstGoesOn) {
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    // The twin gets another server port, so the id is the only thing the two share and a port
    // already in use cannot be the cause of its exit.
    GatewayProcess twin("a", GatewayPort(1));
    EXPECT_EQ(twin.process().WaitExit(30000), 75) << twin.process().output();
    EXPECT_NE(twin.process().output().find("another gateway runs with --id a"), std::string::npos)
        << twin.process().output();
    Publish(CardIp(0), TextCommand("still", "still"));
    EXPECT_EQ(watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId("still")).value("name", ""), "confirmed")
        << a.process().output();
    // The twin shares a's presence topic, so its coming and going must not leave a shown as
    // offline there.
    EXPECT_FALSE(watcher_.WaitFor(Topic("gateways", "a", "online"), HeldBy("a")).is_null());
}

TEST_F(Faults, SigtermAnswersEveryWaitingCommandAndLeavesWithinTwoSeconds) {
    // This card does not dial; the gateway is given its address with --card. Having a queue of its
    // own, it can answer the marker while the other card's queue is still full.
    CardSimProcess marker({"--address", CardIp(1), "--udp-port", "8800", "--tcp-port", "8900"});
    ASSERT_TRUE(marker.WaitReady());
    // The queue limit is far above the 5000 commands, so none is refused as busy and all are still
    // owed an answer when the signal comes.
    GatewayProcess a("a", GatewayPort(0), {"--queue-limit", "100000", "--card", CardIp(1)});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    // At 300 ms each, 5000 commands would take 1500 s, so the gateway cannot meet its two seconds
    // by working the queue off.
    auto card = SlowCard(0, {Local(GatewayPort(0))}, 300);
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    constexpr int kCommands = 5000;
    for (int i = 0; i < kCommands; ++i) Publish(CardIp(0), TextCommand("q" + std::to_string(i), "q"));
    // The broker hands one client's messages over in order: once the marker is answered,
    // every command above is in the gateway's hands.
    Publish(CardIp(1), TextCommand("marker", "marker"));
    ASSERT_FALSE(watcher_.WaitFor(CardResult(CardIp(1), "a"), WithId("marker"), 30000).is_null());
    const auto stop = Clock::now();
    EXPECT_EQ(a.process().Stop(SIGTERM), 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    std::printf("left %.0f ms after SIGTERM with %d commands waiting\n", ms, kCommands);
    EXPECT_LT(ms, 2000);
    int answered = 0;
    int shuttingDown = 0;
    // One deadline covers all 5000 results, not 20 s for each. When it has passed, the time left
    // is held at 0, so the remaining ids are only looked up and a failing run still ends soon.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < kCommands; ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const nlohmann::json r =
            watcher_.WaitForId(CardResult(CardIp(0), "a"), "q" + std::to_string(i), static_cast<int>(std::max(0L, left)));
        answered += r.is_object();
        shuttingDown += r.is_object() && r["name"] == "shutting-down";
    }
    EXPECT_EQ(answered, kCommands) << a.process().output();
    // Up to ten commands may have been carried out, or be running, before the signal. At 300 ms
    // each that allows for about 3 s of publishing and waiting for the marker.
    EXPECT_GE(shuttingDown, kCommands - 10);
}

TEST_F(Faults, OutOfDescriptorsTheGatewaySaysSoTurnsNewCardsAwayAndServesTheCardsItHolds) {
    // Few descriptors: the broker links, the card server and a handful of cards.
    std::vector<std::string> argv = {"/usr/bin/prlimit", "--nofile=34:34", TAVEX_GATEWAY_PATH, "--broker", BrokerUrl(),
                                     "--id", "a", "--server-port", std::to_string(GatewayPort(0)), "--workers", "4"};
    // prlimit sets the soft and hard limits to 34 and then runs the gateway in its own place, so
    // the limit holds for the gateway alone and the test keeps its own descriptors.
    ChildProcess a(argv);
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a.WaitFor(": ready", 15000)) << a.output();
    ASSERT_TRUE(b.WaitReady()) << b.process().output();
    // This card connects and is seen online before the others start, so it is certain to be among
    // those a holds when the descriptors run out.
    auto first = DialingCard(0, {GatewayPort(0), GatewayPort(1)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null()) << a.output();
    constexpr int kMore = 20;
    std::vector<std::unique_ptr<CardSimProcess>> more;
    for (int k = 1; k <= kMore; ++k) more.push_back(DialingCard(k, {GatewayPort(0), GatewayPort(1)}));
    EXPECT_TRUE(a.WaitFor("out of file descriptors", 20000)) << a.output();
    // A wait of 0: this text must already be in the output once the one above has been seen.
    EXPECT_TRUE(a.WaitFor("cards that connect now are turned away", 0)) << a.output();
    // Every card is held: by a while it had room, the rest turned away to their backup.
    int heldByA = 0;
    int heldByB = 0;
    for (int k = 1; k <= kMore; ++k) {
        // Either holder will do, since which cards find room at a depends on the order in which
        // they connect. Only a card held by neither gateway fails the test.
        const auto held = [&](const nlohmann::json& p) { return HeldBy("a")(p) || HeldBy("b")(p); };
        const nlohmann::json claim = watcher_.WaitFor(CardOnline(CardIp(k)), held, 20000);
        ASSERT_TRUE(claim.is_object()) << CardIp(k) << "\n" << a.output();
        (claim["gateway"] == "a" ? heldByA : heldByB) += 1;
    }
    std::printf("held by the gateway out of descriptors: %d, turned away to the backup: %d\n", heldByA, heldByB);
    // At least one card must have been turned away; if a had held all twenty, the limit would not
    // have been reached.
    EXPECT_GE(heldByB, 1);
#ifdef TAVEX_SANITIZED_BUILD
    // A sanitizer's own checks open descriptors (a pipe to test memory) inside the
    // gateway's calls, and take a failure there for a fault.
    GTEST_SKIP() << "under the sanitizers the gateway cannot carry out commands without a free descriptor";
#endif
    // The cards held are still served (a send to a held card needs no descriptor).
    Publish(CardIp(0), TextCommand("held", "held"));
    const nlohmann::json held = watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId("held"));
    ASSERT_TRUE(held.is_object()) << a.output();
    EXPECT_EQ(held.value("name", ""), "confirmed") << held.dump();
    EXPECT_EQ(TextsAtCard(*first, {"held"}).at("held"), 1);
}

TEST_F(Faults, FileCommandsReadOnlyTheGatewaysFilesAndQuoteLittleOfThem) {
    TempDir files;
    // The line starts with a misspelt keyword, so it fails to parse, and its long run of one
    // letter makes it easy to see how much of the file a message repeats.
    files.File("show.txt", "pag 1 00:00 24:00 " + std::string(100, 's') + "\n");
    GatewayProcess a("a", GatewayPort(0), {"--files", files.path()});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    // The field says holds a piece of text that the error message must contain, so each refusal is
    // checked for its reason and not just for its name.
    struct Case {
        const char* id;
        std::string file;
        const char* says;
    };
    // An absolute path, a relative path that climbs out of the directory, and a file that may be
    // read but does not parse.
    const Case cases[] = {
        {"shadow", "/etc/shadow", "is not a file name relative"},
        {"up", "../../etc/passwd", "leaves the gateway's files"},
        {"bad", "show.txt", "show.txt:1: \"pag\""},
    };
    for (const auto& c : cases) {
        Publish(CardIp(0), {{"id", c.id}, {"command", "program"}, {"args", {c.file}}});
        const nlohmann::json r = watcher_.WaitFor(CardResult(CardIp(0), "a"), WithId(c.id));
        EXPECT_EQ(r.value("name", ""), "bad-file") << r.dump();
        EXPECT_NE(r.value("message", "").find(c.says), std::string::npos) << r.dump();
        // The client must not learn where the gateway keeps its files, so the directory's path may
        // not appear even when the file name does.
        EXPECT_EQ(r.value("message", "").find(files.path()), std::string::npos) << r.dump();
        // Ten of the hundred letters in a row would mean that the message repeats a good part of
        // the line; a shorter quote passes.
        EXPECT_EQ(r.value("message", "").find("ssssssssss"), std::string::npos) << r.dump();
    }
    // All three commands were refused before anything was sent, so the card, though connected,
    // received no frame.
    EXPECT_TRUE(CardFrames(*card).empty());
}

}  // namespace
}  // namespace tavex::test
