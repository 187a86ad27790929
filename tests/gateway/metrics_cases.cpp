// SPDX-License-Identifier: Apache-2.0
// The operator's view of a running gateway: /metrics scraped while commands flow counts
// exactly what was sent, by result; /health says when the gateway cannot do its work.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "gateway/fleet.h"
#include "gateway/http_get.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;
using Clock = std::chrono::steady_clock;

// The samples of a Prometheus text page, by series ("name{labels}").
std::map<std::string, double> Samples(const std::string& page) {
    std::map<std::string, double> samples;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.rfind(' ');
        if (space == std::string::npos) continue;
        samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return samples;
}

using Metrics = OneBroker;

TEST_F(Metrics, ScrapedWhileCommandsFlowTheyCountWhatWasSentAndHealthSaysWhenTheBrokerIsGone) {
    Watcher& watcher = watcher_;
    const int metricsPort = GatewayPort(1);
    GatewayProcess a("a", GatewayPort(0), {"--metrics", FleetHost() + ":" + std::to_string(metricsPort)});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();
    auto accepting = DialingCard(0, {GatewayPort(0)});
    CardSimProcess refusing({"--address", CardIp(1), "--connect", "127.0.0.1:" + std::to_string(GatewayPort(0)),
                             "--reply", "refuse2"});
    ASSERT_FALSE(watcher.WaitFor(CardOnline(CardIp(0), "a"), HeldBy("a")).is_null());
    ASSERT_FALSE(watcher.WaitFor(CardOnline(CardIp(1), "a"), HeldBy("a")).is_null());

    const auto get = [&](const std::string& path) { return HttpGet(FleetHost(), metricsPort, path); };
    const auto scrape = [&] {
        const HttpAnswer page = get("/metrics");
        EXPECT_EQ(page.status, 200);
        return Samples(page.body);
    };
    EXPECT_EQ(scrape()["tavex_gateway_cards_held"], 2);

    // What is sent, by the result it must get.
    const std::map<std::string, int> sent = {{"confirmed", 40}, {"refused", 10}, {"bad-arguments", 5}};
    std::vector<std::string> ids;
    const auto send = [&](const std::string& ip, const nlohmann::json& command) {
        nlohmann::json c = command;
        c["id"] = "m" + std::to_string(ids.size());
        ids.push_back(c["id"]);
        watcher.link().Publish(Topic("cards", ip, "command"), c.dump(), false);
    };
    const nlohmann::json play = {{"command", "play"}};
    const nlohmann::json bad = {{"command", "brightness"}, {"args", {"999"}}};
    double seenBefore = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 8; ++i) send(CardIp(0), play);
        for (int i = 0; i < 2; ++i) send(CardIp(1), play);
        send(CardIp(0), bad);
        // Scraped in the middle of the flow: never more than sent, never going back.
        auto now = scrape();
        double answered = 0;
        for (const auto& [name, n] : sent) answered += now["tavex_gateway_commands_total{result=\"" + name + "\"}"];
        EXPECT_LE(answered, static_cast<double>(ids.size()));
        EXPECT_GE(answered, seenBefore);
        seenBefore = answered;
    }
    for (const auto& id : ids) ASSERT_TRUE(watcher.WaitForId(Topic("cards", "+", "result/a"), id).is_object()) << id;

    auto after = scrape();
    int total = 0;
    for (const auto& [name, n] : sent) {
        EXPECT_EQ(after["tavex_gateway_commands_total{result=\"" + name + "\"}"], n) << name;
        total += n;
    }
    EXPECT_EQ(after["tavex_gateway_command_latency_seconds_count"], total);
    EXPECT_EQ(after["tavex_gateway_command_latency_seconds_bucket{le=\"+Inf\"}"], total);
    // Each took its card's turn (the subcommand's arguments are checked there), after its
    // ledger entry was taken.
    EXPECT_EQ(after["tavex_gateway_own_work_seconds_count"], total);
    EXPECT_EQ(after["tavex_gateway_ledger_wait_seconds_count"], total);
    EXPECT_EQ(after["tavex_gateway_commands_waiting"], 0);
    EXPECT_EQ(after["tavex_gateway_broker_connected"], 1);
    EXPECT_EQ(CardFrames(*accepting).size(), static_cast<std::size_t>(sent.at("confirmed")));

    const HttpAnswer healthy = get("/health");
    EXPECT_EQ(healthy.status, 200);
    EXPECT_EQ(healthy.body, "ok\n");
    EXPECT_EQ(get("/other").status, 404);
    broker_->Stop();
    // The gateway sees its connection end at once; /health says so until it is back.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    HttpAnswer sick = get("/health");
    while (sick.status == 200 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sick = get("/health");
    }
    EXPECT_EQ(sick.status, 503);
    EXPECT_NE(sick.body.find("broker: not connected"), std::string::npos) << sick.body;
    EXPECT_EQ(scrape()["tavex_gateway_broker_connected"], 0);
}

}  // namespace
}  // namespace tavex::test
