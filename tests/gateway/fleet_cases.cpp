// SPDX-License-Identifier: Apache-2.0
// Two gateways, one broker and virtual cards on one machine: commands reach exactly the
// card they name, wherever it is connected, through gateway deaths and broker restarts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gateway/fleet.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

// Runs tavex-mqtt to the end, as a script would.
struct ClientRun {
    // Replaced by what WaitExit returns.
    int status = -1;
    std::string output;
};
// The broker's address goes in ahead of the caller's arguments, so a test gives only what differs.
// The output is read after WaitExit has returned, and that wait is limited to 30 s, well above the
// --wait values the tests pass.
ClientRun RunClient(std::vector<std::string> args) {
    std::vector<std::string> argv = {TAVEX_MQTT_PATH, "--broker", BrokerUrl()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess client(argv);
    ClientRun run;
    run.status = client.WaitExit(30000);
    run.output = client.output();
    return run;
}

// The id is what ties a result to its command, so a test that sends several needs a different one
// for each, or must call Forget in between.
nlohmann::json PlayCommand(const std::string& id) { return {{"id", id}, {"command", "play"}}; }

// Adds a round trip to the one-broker fixture. The watcher has been subscribed to everything since
// SetUp and keeps what it sees, so a result that arrives before Send starts waiting is still
// found. For the same reason an old result with the same id would be returned at once. On a
// timeout Send returns null.
class Fleet : public OneBroker {
protected:
    // Publishes and waits for the result with that id.
    nlohmann::json Send(const std::string& ip, const nlohmann::json& command) {
        // The command must hold a string "id": the wait below matches on it. The result topic has
        // "+" for the gateway, so an answer from either gateway counts and the tests check for
        // themselves which one it was.
        OneBroker::Publish(ip, command.dump());
        return watcher_.WaitFor(CardResult(ip), WithId(command["id"]));
    }
};

// Each card dials just one gateway, and both gateways see the same broker. A command taken up by
// the wrong gateway, or by both, would show in the "gateway" field or in the cards' frame logs.
TEST_F(Fleet, EachCommandReachesExactlyItsCardThroughTheGatewayHoldingIt) {
    GatewayProcess a("a", GatewayPort(0));
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    ASSERT_TRUE(b.WaitReady()) << b.process().output();
    auto onA = DialingCard(0, {GatewayPort(0)});
    auto onB = DialingCard(1, {GatewayPort(1)});
    // Commands go out only once the presence of both cards is known; before that a gateway might
    // not hold its card yet.
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(1)), HeldBy("b")).is_null());

    // The way a script does it: tavex-mqtt, its exit status and the result object.
    const ClientRun run = RunClient({"--card", CardIp(0), "--id", "hello-a", "text", "--json", "Hello"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Anything printed ahead of the first brace is dropped. With no brace at all, substr gets npos
    // and throws, which also fails the test.
    const nlohmann::json r = nlohmann::json::parse(run.output.substr(run.output.find('{')));
    EXPECT_EQ(r["id"], "hello-a");
    EXPECT_EQ(r["gateway"], "a");
    EXPECT_EQ(r["command"], "text");
    EXPECT_EQ(r["name"], "confirmed");
    EXPECT_TRUE(r["ms"].is_number());

    const nlohmann::json rb = Send(CardIp(1), PlayCommand("play-b"));
    // Checked before the fields are read, since indexing a const json that is null throws.
    ASSERT_FALSE(rb.is_null());
    EXPECT_EQ(rb["gateway"], "b");
    EXPECT_EQ(rb["result"], 0);

    const auto framesA = CardFrames(*onA);
    const auto framesB = CardFrames(*onB);
    // One frame each: the text went to the first card alone and the play command to the second
    // alone.
    ASSERT_EQ(framesA.size(), 1u);
    ASSERT_EQ(framesB.size(), 1u);
    EXPECT_NE(framesA[0].find("Hello"), std::string::npos) << framesA[0];
    EXPECT_EQ(framesB[0].find("Hello"), std::string::npos) << framesB[0];
}

// The card knows both ports and starts with the first, so gateway a holds it until a is stopped;
// then it has to turn up at b without being restarted.
TEST_F(Fleet, ACardThatMovesToTheOtherGatewayStaysReachable) {
    auto a = std::make_unique<GatewayProcess>("a", GatewayPort(0));
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a->WaitReady());
    ASSERT_TRUE(b.WaitReady());
    auto card = DialingCard(0, {GatewayPort(0), GatewayPort(1)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    // A timeout fails here without a crash: indexing a null json that is not const gives another
    // null, which differs from "a".
    EXPECT_EQ(Send(CardIp(0), PlayCommand("before"))["gateway"], "a");

    // SIGTERM lets the gateway leave in an orderly way, so exit status 0 is expected along with
    // its offline notice.
    EXPECT_EQ(a->process().Stop(SIGTERM), 0);
    ASSERT_FALSE(watcher_.WaitFor(Topic("gateways", "a", "online"), HeldBy("a", false)).is_null());
    // The watcher still keeps a's earlier claim on this card; matching on the gateway's name is
    // what makes this wait for the new one.
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("b")).is_null());
    const nlohmann::json r = Send(CardIp(0), PlayCommand("after"));
    ASSERT_FALSE(r.is_null());
    EXPECT_EQ(r["gateway"], "b");
    EXPECT_EQ(r["result"], 0);
    // The simulator's log spans both connections: one frame from "before", one from "after".
    EXPECT_EQ(CardFrames(*card).size(), 2u);
}

TEST_F(Fleet, AKilledGatewayIsSeenGoneByItsWillAndItsCardsGoOffline) {
    GatewayProcess a("a", GatewayPort(0));
    GatewayProcess b("b", GatewayPort(1));
    ASSERT_TRUE(a.WaitReady());
    ASSERT_TRUE(b.WaitReady());
    auto onA = DialingCard(0, {GatewayPort(0)});
    auto onB = DialingCard(1, {GatewayPort(1)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(1)), HeldBy("b")).is_null());

    // SIGKILL can't be caught, so the gateway has no chance to publish its own goodbye. The
    // offline message awaited next has to come from the broker, as the will left with it.
    a.process().Stop(SIGKILL);
    EXPECT_FALSE(watcher_.WaitFor(Topic("gateways", "a", "online"), HeldBy("a", false)).is_null());
    // The survivor's own card is untouched and still served.
    EXPECT_EQ(watcher_.Count(CardOnline(CardIp(1)), HeldBy("b", false)), 0);
    EXPECT_EQ(Send(CardIp(1), PlayCommand("survivor"))["result"], 0);

    // A client that asks for the lost card is told why nothing answers.
    const ClientRun run = RunClient({"--card", CardIp(0), "--wait", "1500", "play"});
    // The status is the same as for a card nobody ever announced; only the text tells the two
    // apart, here by naming the gateway that last held it.
    EXPECT_EQ(run.status, 69);
    EXPECT_NE(run.output.find("the card " + CardIp(0) + " was held by gateway a, which is offline"), std::string::npos)
        << run.output;
}

// The broker goes away while the gateway and the card keep running. The gateway must reconnect,
// announce its card again and take commands, all without dropping the card's own connection.
TEST_F(Fleet, ABrokerRestartKeepsTheCardsConnected) {
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady());
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());

    broker_->Stop();
    ASSERT_TRUE(broker_->Start()) << broker_->output();
    // Taken after Start has seen the broker report that it is running, so the broker's start-up
    // time is not counted, but the new watcher's connecting is.
    const auto brokerBack = std::chrono::steady_clock::now();
    // A fresh broker without persistence knows nothing: the gateway tells it again.
    Watcher after({"tavex/#"});
    std::string error;
    ASSERT_TRUE(after.Connect(error)) << error;
    // The new watcher holds no messages from before the restart, so only a claim the restarted
    // broker delivered can match. The wait is far longer than the 2000 ms allowed below, so a slow
    // return is printed with its time instead of ending as a bare timeout.
    ASSERT_FALSE(after.WaitFor(CardOnline(CardIp(0)), HeldBy("a"), 45000).is_null())
        << a.process().output();
    const double backMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - brokerBack).count();
    std::printf("the gateway's cards announced again %.0f ms after the broker was back\n", backMs);
    EXPECT_LT(backMs, 2000);
    after.link().Publish(Topic("cards", CardIp(0), "command"), PlayCommand("after-restart").dump(), false);
    const nlohmann::json r = after.WaitFor(CardResult(CardIp(0)), WithId("after-restart"));
    ASSERT_FALSE(r.is_null());
    EXPECT_EQ(r["result"], 0);
    // The card never lost its gateway, although the gateway lost its broker.
    EXPECT_TRUE(card->Events({"\"event\":\"disconnected\""}).empty());
}

// The same id is published twice. The second answer must repeat the first result and be marked as
// repeated, while the card's log still shows a single frame.
TEST_F(Fleet, ACommandDeliveredAgainIsAnsweredAgainButSentOnce) {
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady());
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());

    const nlohmann::json first = Send(CardIp(0), PlayCommand("once"));
    ASSERT_EQ(first["result"], 0);
    // Without this the second Send would find the first result, which has the same id, and return
    // at once.
    watcher_.Forget();
    const nlohmann::json again = Send(CardIp(0), PlayCommand("once"));
    ASSERT_FALSE(again.is_null());
    EXPECT_EQ(again["result"], 0);
    EXPECT_EQ(again["repeated"], true);
    EXPECT_EQ(CardFrames(*card).size(), 1u);
}

// Each command fails for a different reason: an unknown name, an option not allowed here, a value
// out of range, and an argument of the wrong type. All get status 64 and a message, so the sender
// isn't left to wait for a timeout.
TEST_F(Fleet, BadCommandsAreAnsweredWithTheReason) {
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady());
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    struct Case {
        nlohmann::json command;
        const char* reason;
    };
    const Case cases[] = {
        {{{"id", "b1"}, {"command", "launch"}}, "unknown subcommand"},
        {{{"id", "b2"}, {"command", "text"}, {"ip", "127.0.0.1"}, {"args", {"x"}}}, "unknown option --ip"},
        {{{"id", "b3"}, {"command", "brightness"}, {"args", {"999"}}}, "must be"},
        {{{"id", "b4"}, {"command", "text"}, {"args", {{{"nested", 1}}}}}, "texts and whole numbers only"},
    };
    for (const auto& c : cases) {
        // Every case has its own id, so an answer can't be taken for that of the case before.
        const nlohmann::json r = Send(CardIp(0), c.command);
        ASSERT_FALSE(r.is_null()) << c.command.dump();
        EXPECT_EQ(r["result"], 64) << r.dump();
        EXPECT_NE(r.value("message", "").find(c.reason), std::string::npos) << r.dump();
    }
    // Checked after all the answers are in: no refused command put a frame on the line.
    EXPECT_TRUE(CardFrames(*card).empty());
}

// No simulator runs at this address, so no gateway has a claim to show. The id is given by the
// test because the expected message quotes it.
TEST_F(Fleet, ACommandForACardNobodyHoldsTimesOutWithAClearMessage) {
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady());
    const ClientRun run = RunClient({"--card", CardIp(5), "--wait", "1000", "--id", "nobody", "play"});
    EXPECT_EQ(run.status, 69);
    EXPECT_NE(run.output.find("no result for command nobody within 1000 ms: no gateway has ever announced the card " +
                              CardIp(5)),
              std::string::npos)
        << run.output;
}

TEST_F(Fleet, CardsNamedOnTheCommandLineAreHeldOverUdp) {
    // Here the card waits to be contacted instead of dialing, so it must be ready before the
    // gateway starts.
    CardSimProcess card({"--address", CardIp(0), "--udp-port", "8800", "--tcp-port", "8900"});
    ASSERT_TRUE(card.WaitReady());
    // Port 0 makes GatewayProcess leave out --server-port, so --card is the gateway's only way to
    // this card.
    GatewayProcess a("a", 0, {"--card", CardIp(0)});
    ASSERT_TRUE(a.WaitReady());
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    const nlohmann::json r = Send(CardIp(0), PlayCommand("udp"));
    ASSERT_FALSE(r.is_null());
    EXPECT_EQ(r["result"], 0);
    // The simulator was given a TCP port too, so the result's line is what shows that UDP was
    // used.
    EXPECT_NE(r.value("line", "").find("udp"), std::string::npos) << r.dump();
    EXPECT_EQ(CardFrames(card).size(), 1u);
}

TEST_F(Fleet, WithTraceTheGatewayLogsEveryFrameAndAnswerOfItsCommandsDecoded) {
    GatewayProcess a("a", GatewayPort(0), {"--trace"});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_FALSE(watcher_.WaitFor(CardOnline(CardIp(0)), HeldBy("a")).is_null());
    nlohmann::json command = {{"id", "traced"}, {"command", "text"}, {"args", {"Traced"}}};
    ASSERT_EQ(Send(CardIp(0), command).value("name", ""), "confirmed");
    // The lines of tavex --trace, in the log: the frame as the card reads it, its answer,
    // the call's result.
    const std::string where = "tavex-gateway a: trace ";
    const std::string line = " server " + CardIp(0) + " ";
    // Each text is waited for, because the result comes through the broker and the log through the
    // process's output, and either may be first. Once all have been seen, the output can be read
    // in one go below.
    for (const std::string& says : {std::string(" > fe5c4b89"), std::string("internal text uid 1 \"Traced\""),
                                    std::string(" < fe5c4b89"), std::string("confirmed"), std::string(" result 0: ")}) {
        EXPECT_TRUE(a.process().WaitFor(says, 10000)) << says << "\n" << a.process().output();
    }
    std::istringstream log(a.process().output());
    int traced = 0;
    for (std::string l; std::getline(log, l);) {
        // The log holds other lines as well; only trace lines have to name the card.
        if (l.find(where) == std::string::npos) continue;
        EXPECT_NE(l.find(line), std::string::npos) << l;  // every one names the card's line
        ++traced;
    }
    EXPECT_GE(traced, 4);  // attempt, frame, answer, result
}

// Guards against testing some other copy of the library, such as an installed one. The gateway is
// checked through what it has mapped while running, the client through what ldd resolves.
TEST_F(Fleet, BothProgramsRunOnTheSharedLibraryOfThisBuild) {
    // Canonical, because the kernel lists mapped files by their real path and not by the symlink
    // they were opened through.
    const std::string library = std::filesystem::canonical(TAVEX_SHARED_LIBRARY_PATH).string();
    GatewayProcess a("a", GatewayPort(0));
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    std::ifstream maps("/proc/" + std::to_string(a.process().pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find(library), std::string::npos) << "tavex-gateway has not loaded " << library;
    // The client, as the loader resolves it.
    ChildProcess ldd({"/usr/bin/ldd", TAVEX_MQTT_PATH});
    EXPECT_EQ(ldd.WaitExit(10000), 0);
    const std::string resolved = ldd.output();
    const auto line = resolved.find("libTavex.so.1 => ");
    ASSERT_NE(line, std::string::npos) << resolved;
    // The searched text is 17 characters long, so the path starts at line + 17 and runs to the
    // space before the load address. For "not found" this gives "not", and canonical then throws.
    const std::string target = resolved.substr(line + 17, resolved.find(' ', line + 17) - line - 17);
    EXPECT_EQ(std::filesystem::canonical(target).string(), library) << resolved;
}

// Runs without the fixture, so no broker listens at this test's address and a connection there is
// refused. Status 64 goes with arguments that can't be used, 69 with a broker or port that can't
// be had.
TEST(GatewayStart, FailuresSayWhyWithTheirExitCode) {
    // A program already listening on the card-server port.
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the address stays INADDR_ANY and the port is taken on every local IPv4 address.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<std::uint16_t>(GatewayPort(1)));
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // The first two cases differ only in the port. In the second both the port and the broker are
    // unavailable, and the port is what must be reported.
    const Case cases[] = {
        {{"--broker", BrokerUrl(), "--server-port", std::to_string(GatewayPort(0))}, 69,
         "cannot reach the broker at " + FleetHost() + ":" + std::to_string(BrokerPort()) + ": Connection refused"},
        {{"--broker", BrokerUrl(), "--server-port", std::to_string(GatewayPort(1))}, 69,
         "cannot open the card server on port " + std::to_string(GatewayPort(1))},
        {{"--broker", "http://" + FleetHost(), "--server-port", "1"}, 64, "is not mqtt://HOST[:PORT]"},
        {{"--broker", BrokerUrl()}, 64, "no cards"},
        {{"--broker", BrokerUrl(), "--card", "10.0.0.300"}, 64, "is not IP, udp:IP or tcp:IP"},
        {{"--broker", BrokerUrl(), "--card", CardIp(0), "--password-file", "/nonexistent"}, 64,
         "--password-file needs --username"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {TAVEX_GATEWAY_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess gateway(argv);
        EXPECT_EQ(gateway.WaitExit(30000), c.status) << c.says;
        EXPECT_NE(gateway.output().find(c.says), std::string::npos) << gateway.output();
    }
    // Held until every gateway has exited, since the second case needs the port taken.
    close(taken);
}

}  // namespace
}  // namespace tavex::test
