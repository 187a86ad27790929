// SPDX-License-Identifier: Apache-2.0
// A fleet on one machine for a test: a mosquitto broker of the test's own (generated
// configuration, loopback address, stopped by pid), gateways, virtual cards, and a
// watching MQTT client. Addresses and ports come from the gateway tests' range
// (tests/README.md): 127.231.<n+1>.x for test n, broker port 13199, card-server ports
// 13100 + 2n and 13101 + 2n (n < 48: 13196 .. 13198 serve a cluster's nodes at their
// own addresses).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker_link.h"
#include "cardsim/cardsim_process.h"
#include "gateway/child_process.h"
#include "support/test_address.h"

namespace tavex::test {

inline int FleetIndex() {
    const int n = TestIndex();
    if (n >= 48) throw std::out_of_range("too many gateway tests for the port range");
    return n;
}
inline std::string FleetHost() { return "127.231." + std::to_string(FleetIndex() + 1) + ".1"; }
inline int BrokerPort() { return 13199; }
inline std::string BrokerUrl() { return "mqtt://" + FleetHost() + ":" + std::to_string(BrokerPort()); }
inline int GatewayPort(int which) { return 13100 + 2 * FleetIndex() + which; }
inline std::string CardIp(int k) { return "127.231." + std::to_string(FleetIndex() + 1) + "." + std::to_string(10 + k); }

// A directory of the test's own, removed at the end.
class TempDir {
public:
    TempDir() {
        // In the system's temporary folder ($TMPDIR where set), as the other tests do.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavex-gateway-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name, const std::string& content) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p) << content;
        return p;
    }

private:
    std::string path_;
};

class Broker {
public:
    // `extra`: configuration lines after the listener (TLS, passwords, ACL).
    explicit Broker(const TempDir& dir, const std::string& extra = "allow_anonymous true\n") {
        // Started as root, mosquitto would drop to its own user, who cannot read the test's files.
        const std::string user = geteuid() == 0 ? "user root\n" : "";
        config_ = dir.File("mosquitto.conf", "listener " + std::to_string(BrokerPort()) + " " + FleetHost() +
                                                  "\n" + extra + user +
                                                  "log_dest stderr\npersistence false\nmax_queued_messages 100000\n");
        Start();
    }
    bool Start() {
        process_ = std::make_unique<ChildProcess>(std::vector<std::string>{TAVEX_MOSQUITTO_PATH, "-c", config_});
        return running_ = process_->WaitFor(" running", 10000);
    }
    void Stop() { process_->Stop(SIGTERM); }
    bool running() const { return running_; }
    std::string output() { return process_->output(); }

private:
    std::string config_;
    std::unique_ptr<ChildProcess> process_;
    bool running_ = false;
};

class GatewayProcess {
public:
    GatewayProcess(const std::string& id, int serverPort, std::vector<std::string> more = {}) {
        std::vector<std::string> argv = {TAVEX_GATEWAY_PATH, "--id", id};
        if (std::find(more.begin(), more.end(), "--broker") == more.end()) {
            argv.insert(argv.end(), {"--broker", BrokerUrl()});
        }
        if (serverPort != 0) argv.insert(argv.end(), {"--server-port", std::to_string(serverPort)});
        argv.insert(argv.end(), more.begin(), more.end());
        process_ = std::make_unique<ChildProcess>(argv);
    }
    bool WaitReady() { return process_->WaitFor(": ready", 15000); }
    ChildProcess& process() { return *process_; }

private:
    std::unique_ptr<ChildProcess> process_;
};

// A card that dials the gateways' servers in turn.
inline std::unique_ptr<cardsim::test::CardSimProcess> DialingCard(int k, const std::vector<int>& ports) {
    std::string servers;
    for (int port : ports) servers += (servers.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(port);
    auto card = std::make_unique<cardsim::test::CardSimProcess>(
        std::vector<std::string>{"--address", CardIp(k), "--connect", servers});
    return card;
}

// Frames the card decoded (its log), without the server's greetings.
inline std::vector<std::string> CardFrames(const cardsim::test::CardSimProcess& card) {
    return card.Events({"\"event\":\"frame\""});
}

// An MQTT client that keeps every message it sees, for waiting on.
class Watcher {
public:
    explicit Watcher(std::vector<std::string> topics, tavexgw::BrokerSettings settings = {}) {
        if (settings.urls.empty()) {
            std::string error;
            settings.urls = {BrokerUrl()};
            tavexgw::CheckBrokerSettings(settings, error);
        }
        static int count = 0;
        settings.clientId = "tavex-test-watch-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        link_ = std::make_unique<tavexgw::BrokerLink>(settings);
        for (const auto& t : topics) link_->Subscribe(t);
        link_->SetHandlers(
            [] {},
            [this](const std::string& topic, const std::string& payload, const tavexgw::MessageProperties&) {
                std::lock_guard<std::mutex> hold(lock_);
                messages_.push_back({topic, nlohmann::json::parse(payload, nullptr, false)});
                const nlohmann::json& m = messages_.back().second;
                if (m.is_object() && m.contains("id") && m["id"].is_string()) {
                    byId_.emplace(m["id"].get<std::string>(), messages_.size() - 1);
                }
                changed_.notify_all();
            });
    }
    bool Connect(std::string& error) { return link_->Connect(10000, error); }
    tavexgw::BrokerLink& link() { return *link_; }

    // MQTT's matching of a filter with "+" and "#" against a topic.
    static bool Matches(const std::string& filter, const std::string& topic) {
        std::size_t f = 0;
        std::size_t t = 0;
        while (f < filter.size()) {
            if (filter[f] == '#') return true;
            if (filter[f] == '+') {
                while (t < topic.size() && topic[t] != '/') ++t;
                ++f;
                continue;
            }
            if (t >= topic.size() || filter[f] != topic[t]) return false;
            ++f;
            ++t;
        }
        return t == topic.size();
    }

    // Waits for a message on `topic` (a filter) for which `match` holds; the message, or null.
    nlohmann::json WaitFor(const std::string& topic, const std::function<bool(const nlohmann::json&)>& match,
                           int timeoutMs = 15000) {
        std::unique_lock<std::mutex> hold(lock_);
        nlohmann::json found;
        changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& [t, m] : messages_) {
                if (Matches(topic, t) && match(m)) {
                    found = m;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The first message on `topic` with that "id" (thousands of results: looked up by id).
    nlohmann::json WaitForId(const std::string& topic, const std::string& id, int timeoutMs = 15000) {
        std::unique_lock<std::mutex> hold(lock_);
        nlohmann::json found;
        changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            const auto [first, last] = byId_.equal_range(id);
            for (auto it = first; it != last; ++it) {
                if (Matches(topic, messages_[it->second].first)) {
                    found = messages_[it->second].second;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Messages seen on `topic` for which `match` holds, so far.
    int Count(const std::string& topic, const std::function<bool(const nlohmann::json&)>& match) {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        for (const auto& [t, m] : messages_) n += Matches(topic, t) && match(m);
        return n;
    }
    void Forget() {
        std::lock_guard<std::mutex> hold(lock_);
        messages_.clear();
        byId_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, nlohmann::json>> messages_;
    std::unordered_multimap<std::string, std::size_t> byId_;
    std::unique_ptr<tavexgw::BrokerLink> link_;
};

// A test with a broker of its own and a watcher of everything on it.
class OneBroker : public ::testing::Test {
protected:
    void SetUp() override {
        broker_ = std::make_unique<Broker>(dir_);
        ASSERT_TRUE(broker_->running()) << broker_->output();
        std::string error;
        ASSERT_TRUE(watcher_.Connect(error)) << error;
    }
    void Publish(const std::string& ip, const std::string& command) {
        watcher_.link().Publish("tavex/cards/" + ip + "/command", command, false);
    }

    TempDir dir_;
    std::unique_ptr<Broker> broker_;
    Watcher watcher_{{"tavex/#"}};
};

// Presence of `card` held (or not) by `gateway`.
inline std::function<bool(const nlohmann::json&)> HeldBy(const std::string& gateway, bool online = true) {
    return [gateway, online](const nlohmann::json& p) {
        return p.is_object() && p.value("gateway", "") == gateway && p.value("online", !online) == online;
    };
}
inline std::function<bool(const nlohmann::json&)> WithId(const std::string& id) {
    return [id](const nlohmann::json& r) { return r.is_object() && r.value("id", "") == id; };
}

inline std::string Topic(const std::string& kind, const std::string& name, const std::string& leaf) {
    return "tavex/" + kind + "/" + name + "/" + leaf;
}
// A card's claims and results, written by each gateway under its own name.
inline std::string CardOnline(const std::string& ip, const std::string& gateway = "+") {
    return Topic("cards", ip, "online/" + gateway);
}
inline std::string CardResult(const std::string& ip, const std::string& gateway = "+") {
    return Topic("cards", ip, "result/" + gateway);
}

}  // namespace tavex::test
