// SPDX-License-Identifier: Apache-2.0
// The cost of the hop through broker and gateway: the same four virtual cards (UDP, on
// 127.0.61.10 .. 13) driven by direct library calls and by commands published to a
// mosquitto broker (127.0.61.1:18830) that a tavex-gateway holding them carries out.
//   Paired      one command each way in every iteration; medians and their ratio
//   Burst/*     64 commands spread over the cards: commands per second each way
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker_link.h"
#include "support/child_process.h"
#include "tavex.h"

namespace {

using tavex::test::ChildProcess;
using Clock = std::chrono::steady_clock;

// Starts a broker, four simulated cards and a gateway as child processes the first time a
// benchmark asks for them, and keeps them in one shared Hop object until the program exits.
// Benchmarks check Hop's error text first, then either call StartPlay_Net themselves or pass ids
// to Send. Send publishes one JSON command per id and blocks while the result handler crosses the
// ids off a shared set. That set, its mutex and its condition variable are where the sending
// thread and the handler meet.
constexpr int kCards = 4;
const char* const kBrokerHost = "127.0.61.1";
constexpr int kBrokerPort = 18830;
std::string CardIp(int k) { return "127.0.61." + std::to_string(10 + k); }

// Broker, cards, gateway and our client, started once for every benchmark.
class Hop {
public:
    // The function-local static is built on the first call and destroyed at program exit.
    // Benchmarks call this before their timing loop, so the start-up time is not measured.
    static Hop& Instance() {
        static Hop hop;
        return hop;
    }
    // Empty means that the whole set-up succeeded. Check it before calling Send, because link_ may
    // still be null after a failed start.
    const std::string& error() const { return error_; }

    // Publishes the commands and waits for all their results; false on a missing one.
    bool Send(const std::vector<std::pair<std::string, std::string>>& cardAndId) {
        {
            // The ids go in before anything is published. A result can arrive while later commands
            // are still being sent, and its erase would find nothing if the id were added
            // afterwards.
            std::lock_guard<std::mutex> hold(lock_);
            for (const auto& c : cardAndId) waiting_.insert(c.second);
        }
        for (const auto& [ip, id] : cardAndId) {
            const nlohmann::json command = {{"id", id}, {"command", "play"}};
            link_->Publish("tavex/cards/" + ip + "/command", command.dump(), false);
        }
        std::unique_lock<std::mutex> hold(lock_);
        // The predicate is tested under the lock before sleeping, so results that all came in
        // during publishing are not missed. The 10 s count from here, not from the first command.
        return answered_.wait_for(hold, std::chrono::seconds(10), [this] { return waiting_.empty(); });
    }
    // Ids run b1, b2 and so on, and do not repeat within the process, so each result matches
    // exactly one command.
    std::string NextId() { return "b" + std::to_string(++counter_); }

private:
    // Each step depends on the one before: broker, cards, gateway, then our client. The first
    // failure stores a message and returns, leaving later members null, which the destructor
    // allows for.
    Hop() {
        // In the system's temporary folder ($TMPDIR where set), as the other tests do.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavex-gateway-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string's own buffer, so pattern holds the
        // real directory name afterwards. If it fails, the temporary folder itself is used.
        dir_ = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
        const std::string config = dir_ + "/mosquitto.conf";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before mosquitto is started to read it.
        std::ofstream(config) << "listener " << kBrokerPort << " " << kBrokerHost
                              << "\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\nlog_dest stderr\n"
                              << (geteuid() == 0 ? "user root\n" : "");
        broker_ = std::make_unique<ChildProcess>(std::vector<std::string>{TAVEX_MOSQUITTO_PATH, "-c", config});
        if (!broker_->WaitFor(" running", 10000)) {
            error_ = "mosquitto did not start on 127.0.61.1:18830";
            return;
        }
        std::vector<std::string> gateway = {TAVEX_GATEWAY_PATH, "--broker",
                                            "mqtt://" + std::string(kBrokerHost) + ":" + std::to_string(kBrokerPort),
                                            "--id", "bench", "--workers", std::to_string(kCards)};
        for (int k = 0; k < kCards; ++k) {
            cards_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{TAVEX_CARDSIM_PATH, "--address", CardIp(k), "--events", "/dev/null", "--log", "/dev/null"}));
            if (!cards_.back()->WaitFor("ready", 10000)) {
                error_ = "the virtual card " + CardIp(k) + " did not start (address in use?)";
                return;
            }
            // The argument list grows by one pair per started card, so the gateway can only be
            // launched after this loop.
            gateway.insert(gateway.end(), {"--card", CardIp(k)});
        }
        gateway_ = std::make_unique<ChildProcess>(gateway);
        if (!gateway_->WaitFor(": ready", 15000)) {
            error_ = "the gateway did not start: " + gateway_->output();
            return;
        }
        tavexgw::BrokerSettings settings;
        std::string error;
        settings.urls = {"mqtt://" + std::string(kBrokerHost) + ":" + std::to_string(kBrokerPort)};
        tavexgw::CheckBrokerSettings(settings, error);
        // An MQTT broker disconnects an existing client when another connects with the same id;
        // the process id keeps parallel runs apart.
        settings.clientId = "tavex-bench-" + std::to_string(getpid());
        link_ = std::make_unique<tavexgw::BrokerLink>(settings);
        link_->Subscribe("tavex/cards/+/result/+");
        // The handler is in place before Connect, so no result can arrive without one to take it.
        link_->SetHandlers([] {},
                           [this](const std::string&, const std::string& payload, const tavexgw::MessageProperties&) {
                               // With exceptions turned off, malformed JSON gives a discarded
                               // value, which is not an object and is dropped by the next check.
                               const nlohmann::json r = nlohmann::json::parse(payload, nullptr, false);
                               if (!r.is_object() || !r.contains("id") || !r["id"].is_string()) return;
                               std::lock_guard<std::mutex> hold(lock_);
                               if (r.value("result", -1) != 0) failures_++;
                               waiting_.erase(r["id"].get<std::string>());
                               // Only an empty set ends the wait in Send, so a burst of 64 does
                               // not wake it for every result.
                               if (waiting_.empty()) answered_.notify_all();
                           });
        if (!link_->Connect(10000, error)) {
            error_ = error;
            return;
        }
        BindNetworkCard("127.0.0.1", 0);  // direct calls from a port of their own
    }
    ~Hop() {
        // The link goes first because its handler uses lock_, waiting_ and answered_. These are
        // declared after link_, so the default order would destroy them before it.
        link_.reset();
        if (gateway_) gateway_->Stop(SIGTERM);
        cards_.clear();
        if (broker_) broker_->Stop(SIGTERM);
        // rmdir removes only an empty directory, so the configuration file has to go first.
        std::remove((dir_ + "/mosquitto.conf").c_str());
        rmdir(dir_.c_str());
    }

    std::string dir_;
    std::string error_;
    std::unique_ptr<ChildProcess> broker_;
    std::vector<std::unique_ptr<ChildProcess>> cards_;
    std::unique_ptr<ChildProcess> gateway_;
    std::unique_ptr<tavexgw::BrokerLink> link_;
    std::mutex lock_;
    std::condition_variable answered_;
    std::set<std::string> waiting_;
    int failures_ = 0;
    std::atomic<long> counter_{0};
};

// Takes a copy because nth_element reorders its input. For an even count this is the upper of the
// two middle values: with 400 samples, index 200, the 201st smallest.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void Paired(benchmark::State& state) {
    Hop& hop = Hop::Instance();
    if (!hop.error().empty()) {
        state.SkipWithError(hop.error().c_str());
        return;
    }
    std::vector<double> direct;
    std::vector<double> hopped;
    int k = 0;
    for (auto _ : state) {
        // The cards take turns, so 400 iterations give each one 100 pairs. Both commands of a pair
        // go to the same card, one after the other.
        const std::string ip = CardIp(k++ % kCards);
        auto t0 = Clock::now();
        const int result = StartPlay_Net(ip.c_str(), 1);
        auto t1 = Clock::now();
        // The hop's time includes making the id and the JSON text as well as the wait for the
        // result.
        const bool answered = hop.Send({{ip, hop.NextId()}});
        auto t2 = Clock::now();
        if (result != 0 || !answered) {
            state.SkipWithError("a command was not confirmed");
            return;
        }
        direct.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        hopped.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double d = Median(direct);
    const double h = Median(hopped);
    state.counters["direct_us"] = d;
    state.counters["gateway_us"] = h;
    state.counters["added_us"] = h - d;
    state.counters["ratio"] = d > 0 ? h / d : 0;
}
BENCHMARK(Paired)->Iterations(400)->Unit(benchmark::kMicrosecond);

constexpr int kBurst = 64;

void BurstDirect(benchmark::State& state) {
    Hop& hop = Hop::Instance();
    if (!hop.error().empty()) {
        state.SkipWithError(hop.error().c_str());
        return;
    }
    // One thread per card, as the gateway's workers would be.
    for (auto _ : state) {
        // The threads are started and joined inside the timed loop, so their cost is part of the
        // direct figure.
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        for (int k = 0; k < kCards; ++k) {
            threads.emplace_back([k, &failed] {
                // Each thread sends 64 / 4 = 16 commands. The comparison binds tighter than +=, so
                // a failed call adds exactly 1, whatever its code.
                for (int i = 0; i < kBurst / kCards; ++i) failed += StartPlay_Net(CardIp(k).c_str(), 1) != 0;
            });
        }
        for (auto& t : threads) t.join();
        if (failed != 0) {
            state.SkipWithError("a direct command was not confirmed");
            return;
        }
    }
    // kIsRate divides the total by the elapsed time: 20 iterations of 64 make 1,280 commands over
    // the run.
    state.counters["commands_per_s"] = benchmark::Counter(double(kBurst) * state.iterations(), benchmark::Counter::kIsRate);
}
// Wall-clock time is needed because the work happens in other threads, which the main thread's CPU
// time would not show.
BENCHMARK(BurstDirect)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BurstThroughGateway(benchmark::State& state) {
    Hop& hop = Hop::Instance();
    if (!hop.error().empty()) {
        state.SkipWithError(hop.error().c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> commands;
        // Neighbouring commands go to different cards, 16 to each, the same load per card as in
        // BurstDirect.
        for (int i = 0; i < kBurst; ++i) commands.push_back({CardIp(i % kCards), hop.NextId()});
        if (!hop.Send(commands)) {
            state.SkipWithError("results missing after 10 s");
            return;
        }
    }
    state.counters["commands_per_s"] = benchmark::Counter(double(kBurst) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BurstThroughGateway)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
