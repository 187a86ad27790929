// SPDX-License-Identifier: Apache-2.0
// The gateways on a clustered broker: three nodes of Debian's NATS server (JetStream with
// its MQTT listener) on loopback, started here, with --topic-names underscored (NATS 2.9
// refuses "." in a topic level). One test, so the cluster starts once: presence retained
// on every node, gateways on two nodes and the client on the third, and one gateway's
// node killed while commands flow. Addresses: node k at 127.231.(n+1).(k+1), its MQTT
// listener on the broker port 13199, its client and route ports 13196 and 13197.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "command_message.h"
#include "gateway/fleet.h"

namespace tavex::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNodes = 3;
constexpr int kClientPort = 13196;
constexpr int kRoutePort = 13197;

std::string NodeHost(int k) { return "127.231." + std::to_string(FleetIndex() + 1) + "." + std::to_string(k + 1); }
std::string NodeUrl(int k) { return "mqtt://" + NodeHost(k) + ":" + std::to_string(BrokerPort()); }

// A card's topics with underscored names.
std::string CardLevel(const std::string& ip) {
    std::string level = ip;
    for (char& c : level) c = c == '.' ? '_' : c;
    return level;
}
std::string UTopic(const std::string& ip, const std::string& leaf) { return "tavex/cards/" + CardLevel(ip) + "/" + leaf; }

class NatsNode {
public:
    NatsNode(const TempDir& dir, int k) {
        std::string routes;
        for (int other = 0; other < kNodes; ++other) {
            if (other == k) continue;
            routes += std::string(routes.empty() ? "" : ", ") + "\"nats-route://" + NodeHost(other) + ":" +
                      std::to_string(kRoutePort) + "\"";
        }
        const std::string name = "n" + std::to_string(k + 1);
        const std::string config = dir.File(name + ".conf",
            "server_name: " + name + "\nlisten: " + NodeHost(k) + ":" + std::to_string(kClientPort) +
            "\njetstream { store_dir: \"" + dir.path() + "/" + name + "\" }\ncluster {\n  name: tavex\n  listen: " +
            NodeHost(k) + ":" + std::to_string(kRoutePort) + "\n  routes: [ " + routes + " ]\n}\n# Every node keeps the MQTT sessions, retained messages and commands waiting.\nmqtt {\n  listen: " +
            NodeHost(k) + ":" + std::to_string(BrokerPort()) + "\n  stream_replicas: 3\n}\n");
        process_ = std::make_unique<ChildProcess>(std::vector<std::string>{TAVEX_NATS_SERVER_PATH, "-c", config});
        ready_ = process_->WaitFor("Server is ready", 15000);
    }
    bool ready() const { return ready_; }
    void Kill() { process_->Stop(SIGKILL); }
    std::string output() { return process_->output(); }

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

tavexgw::BrokerSettings On(int node, const std::string& clientId = "", bool persistent = false) {
    tavexgw::BrokerSettings s;
    s.urls = {NodeUrl(node)};
    s.topicNames = tavexgw::TopicNames::Underscored;
    s.clientId = clientId;
    s.persistentSession = persistent;
    std::string error;
    tavexgw::CheckBrokerSettings(s, error);
    return s;
}

// A watcher on the node, once the cluster's JetStream takes MQTT sessions there.
std::unique_ptr<Watcher> WatcherOn(int node, std::vector<std::string> topics) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto w = std::make_unique<Watcher>(topics, On(node));
        std::string error;
        if (w->Connect(error)) return w;
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "node " << node + 1 << " takes no MQTT client: " << error;
            return nullptr;
        }
    }
}

// What a client saw of one command.
struct Sent {
    std::string ip;
    Clock::time_point at;
};

TEST(Cluster, OnThreeNatsNodesPresenceIsEverywhereAndANodeKilledUnderLoadLosesNoCommandAndRunsNoneTwice) {
    if (std::string(TAVEX_NATS_SERVER_PATH).empty()) {
        GTEST_SKIP() << "nats-server is not installed (Debian package nats-server); the cluster tests need it";
    }
    TempDir dir;
    std::vector<std::unique_ptr<NatsNode>> nodes;
    for (int k = 0; k < kNodes; ++k) {
        nodes.push_back(std::make_unique<NatsNode>(dir, k));
        ASSERT_TRUE(nodes.back()->ready()) << nodes.back()->output();
    }
    auto onThird = WatcherOn(2, {"tavex/#"});
    ASSERT_TRUE(onThird);

    // a on node 1, b on node 2 (node 3 and 1 next), each holding two cards of its own.
    const std::vector<std::string> common = {"--topic-names", "underscored", "--mqtt", "3.1.1"};
    auto gateway = [&](const char* id, int port, const std::string& brokers) {
        std::vector<std::string> args = {"--broker", brokers};
        args.insert(args.end(), common.begin(), common.end());
        return std::make_unique<GatewayProcess>(id, port, args);
    };
    auto a = gateway("a", GatewayPort(0), NodeUrl(0) + "," + NodeUrl(2));
    auto b = gateway("b", GatewayPort(1), NodeUrl(1) + "," + NodeUrl(2) + "," + NodeUrl(0));
    ASSERT_TRUE(a->WaitReady()) << a->process().output();
    ASSERT_TRUE(b->WaitReady()) << b->process().output();
    const std::map<std::string, std::string> holder = {
        {CardIp(0), "a"}, {CardIp(1), "a"}, {CardIp(2), "b"}, {CardIp(3), "b"}};
    std::map<std::string, std::unique_ptr<cardsim::test::CardSimProcess>> cards;
    for (int k = 0; k < 4; ++k) cards[CardIp(k)] = DialingCard(k, {GatewayPort(k < 2 ? 0 : 1)});
    for (const auto& [ip, gw] : holder) {
        ASSERT_FALSE(onThird->WaitFor(UTopic(ip, "online/" + gw), HeldBy(gw), 30000).is_null()) << ip;
    }

    // Retained presence, seen by a new subscriber on every node.
    for (int k = 0; k < kNodes; ++k) {
        auto fresh = WatcherOn(k, {"tavex/cards/+/online/+", "tavex/gateways/+/online"});
        ASSERT_TRUE(fresh);
        for (const auto& [ip, gw] : holder) {
            EXPECT_FALSE(fresh->WaitFor(UTopic(ip, "online/" + gw), HeldBy(gw)).is_null()) << ip << " on node " << k + 1;
        }
        for (const char* gw : {"a", "b"}) {
            EXPECT_FALSE(fresh->WaitFor("tavex/gateways/" + std::string(gw) + "/online", HeldBy(gw)).is_null())
                << gw << " on node " << k + 1;
        }
    }

    // The client on the third node, as a script runs it: each card through its gateway.
    for (const auto& [ip, gw] : holder) {
        ChildProcess client({TAVEX_MQTT_PATH, "--broker", NodeUrl(2), "--topic-names", "underscored", "--card", ip,
                             "--wait", "30000", "--id", "hello-" + ip, "text", "--json", "hello-" + ip});
        EXPECT_EQ(client.WaitExit(40000), 0) << client.output();
        EXPECT_NE(client.output().find("\"gateway\":\"" + gw + "\""), std::string::npos) << client.output();
    }

    // Under load, a node killed: one command every 50 ms, in turn to the four cards, from a
    // client with a persistent session on the third node. Each expires 15 s after it is sent.
    tavexgw::BrokerLink client(On(2, "tavex-test-cluster-client", true));
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, nlohmann::json> results;  // the first result of each id
    client.Subscribe("tavex/cards/+/result/+");
    client.SetHandlers([] {}, [&](const std::string&, const std::string& payload, const tavexgw::MessageProperties&) {
        const nlohmann::json r = nlohmann::json::parse(payload, nullptr, false);
        if (!r.is_object() || !r.contains("id") || !r["id"].is_string()) return;
        std::lock_guard<std::mutex> hold(lock);
        results.emplace(r["id"].get<std::string>(), r);
        changed.notify_all();
    });
    std::string error;
    ASSERT_TRUE(client.Connect(10000, error)) << error;
    std::map<std::string, Sent> sent;
    std::map<std::string, std::string> payloads;
    Clock::time_point killedAt;
    const auto start = Clock::now();
    for (int i = 0; Clock::now() - start < std::chrono::seconds(25); ++i) {
        if (killedAt == Clock::time_point{} && Clock::now() - start > std::chrono::seconds(3)) {
            nodes[1]->Kill();  // b's node
            killedAt = Clock::now();
        }
        const std::string ip = CardIp(i % 4);
        const std::string id = "load-" + std::to_string(i);
        const nlohmann::json command = {
            {"id", id}, {"client", "app"}, {"command", "text"}, {"args", {id}},
            {"expires", tavexgw::UtcText(std::chrono::system_clock::now() + std::chrono::seconds(15))}};
        sent[id] = Sent{ip, Clock::now()};
        payloads[id] = command.dump();
        client.Publish(UTopic(ip, "command"), payloads[id], false);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(50) * (i + 1));  // the load's pace
    }
    std::vector<std::string> retried;
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(20), [&] { return results.size() >= sent.size(); });
        for (const auto& [id, s] : sent) {
            if (results.count(id) == 0) retried.push_back(id);
        }
    }
    // As a client does when no answer came: the same command once more, which its gateway
    // answers again from what it knows (repeated) and never carries out twice.
    for (const auto& id : retried) client.Publish(UTopic(sent[id].ip, "command"), payloads[id], false);
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(20), [&] { return results.size() >= sent.size(); });
    }
    std::lock_guard<std::mutex> hold(lock);
    int confirmed = 0;
    int expired = 0;
    Clock::time_point lastNotConfirmed = killedAt;
    std::map<std::string, std::vector<std::string>> textsByCard;
    for (const auto& [id, s] : sent) textsByCard[s.ip].push_back(id);
    std::map<std::string, int> atCards;
    for (const auto& [ip, texts] : textsByCard) {
        for (const auto& frame : CardFrames(*cards[ip])) {
            for (const auto& t : texts) atCards[t] += frame.find("\"" + t + "\"") != std::string::npos;
        }
    }
    std::string missing;
    for (const auto& [id, s] : sent) {
        if (results.count(id) != 0) continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s (to %s, %+.1f s from the kill, at its card %d times)\n", id.c_str(),
                      s.ip.c_str(), std::chrono::duration<double>(s.at - killedAt).count(), atCards[id]);
        missing += line;
    }
    ASSERT_TRUE(missing.empty()) << "no answer to:\n" << missing << "a:\n" << a->process().output() << "b:\n"
                                 << b->process().output();
    for (const auto& [id, s] : sent) {
        const auto r = results.find(id);
        const std::string name = r->second.value("name", "");
        if (name == "confirmed") {
            ++confirmed;
            EXPECT_EQ(atCards[id], 1) << id << " confirmed, at its card " << atCards[id] << " times";
            EXPECT_EQ(r->second.value("gateway", ""), holder.at(s.ip)) << id;
        } else {
            EXPECT_EQ(name, "expired") << r->second.dump();
            EXPECT_EQ(atCards[id], 0) << id << " answered " << name << ", at its card " << atCards[id] << " times";
            ++expired;
            if (s.at > lastNotConfirmed) lastNotConfirmed = s.at;
        }
    }
    const double flowingAfter = std::chrono::duration<double>(lastNotConfirmed - killedAt).count();
    std::printf("%zu commands, %d confirmed, %d expired, %zu sent again for want of an answer; every command sent "
                "%.1f s after the kill on was confirmed\n",
                sent.size(), confirmed, expired, retried.size(), flowingAfter);
    EXPECT_LT(flowingAfter, 20.0);

    // b moved on with its presence: a new subscriber on node 1 sees it and its cards online.
    auto after = WatcherOn(0, {"tavex/cards/+/online/+", "tavex/gateways/+/online"});
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->WaitFor("tavex/gateways/b/online", HeldBy("b")).is_null());
    for (const auto& ip : {CardIp(2), CardIp(3)}) EXPECT_FALSE(after->WaitFor(UTopic(ip, "online/b"), HeldBy("b")).is_null());
    const std::string told = b->process().output();
    EXPECT_NE(told.find("lost the broker " + NodeUrl(1)), std::string::npos) << told;
}

}  // namespace
}  // namespace tavex::test
