// SPDX-License-Identifier: Apache-2.0
// One tavex-gateway holding a fleet of dial-in cards, commands sent through a mosquitto
// broker (127.232.0.1:18831, the gateway's card server on port 18832, its /metrics on
// 127.232.0.1:18833). The cards are the tests' dial-in fleet, each from its own loopback
// address (127.232.1.1 upwards), served by a thread of this process that greets back and
// answers every frame at once.
//   Burst/N   N cards (1, 100, 10,000), one command to each at the same moment, in every
//             iteration; until all are confirmed. Counters: commands_per_s; p50_us and
//             p99_us from a command's publish to its result; burst_ms, the slowest burst;
//             own_us, the gateway's own work per command and ledger_us, its wait for the
//             broker to take the command's ledger entry (both from its /metrics).
//   Echo/N    beside it, the same bursts as a raw MQTT QoS 1 echo through the same broker:
//             a responder that publishes each request back (the two broker hops a
//             command and its result make, without a gateway).
//   Idle/10000  the gateway holding 10,000 cards while nothing happens: its CPU time as
//             a share of one core (cpu_percent), over 10 s.
// Every command must be confirmed and the cards must have got exactly as many as were
// sent (none lost, none twice), or the run reports an error. Needs a descriptor limit above twice the fleet (root raises
// it) and net.core.somaxconn of at least 500.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker_link.h"
#include "gateway/http_get.h"
#include "support/child_process.h"
#include "support/dial_in_fleet.h"

namespace {

using tavex::test::ChildProcess;
using Clock = std::chrono::steady_clock;

const char* const kHost = "127.232.0.1";
constexpr int kBrokerPort = 18831;
constexpr int kServerPort = 18832;
constexpr int kMetricsPort = 18833;
constexpr int kMostCards = 10000;

std::string CardIp(int i) {
    const std::uint32_t a = tavex::test::DialInFleet::CardAddress((127u << 24) | (232u << 16) | (1u << 8) | 1u, i);
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// The cards, served by a thread of their own: they dial in a few hundred at a time (the
// server's backlog), then answer whatever comes.
class CardFleet {
public:
    explicit CardFleet(int size) : fleet_(size, kFirstCard, counts_) {
        thread_ = std::thread([this, size] {
            for (int first = 0; first < size && !stop_; first += 500) {
                const int last = std::min(size, first + 500);
                fleet_.Dial(first, last, kServer, kServerPort);
                const auto until = Clock::now() + std::chrono::seconds(20);
                while (counts_.greeted.load() < last && Clock::now() < until) fleet_.Serve(50);
            }
            dialled_ = true;
            while (!stop_) fleet_.Serve(100);
        });
    }
    ~CardFleet() {
        stop_ = true;
        thread_.join();
    }
    bool Dialled() const { return dialled_.load(); }
    int Greeted() const { return counts_.greeted.load(); }
    int Answered() const { return counts_.answered.load(); }

private:
    static constexpr std::uint32_t kFirstCard = (127u << 24) | (232u << 16) | (1u << 8) | 1u;
    static constexpr std::uint32_t kServer = (127u << 24) | (232u << 16) | 1u;
    tavex::test::DialInFleet::Counts counts_;
    tavex::test::DialInFleet fleet_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dialled_{false};
    std::thread thread_;
};

void RaiseDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < wanted) limit.rlim_max = wanted;  // root may
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// User plus system CPU seconds of a process.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i >= 11) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at];
}

// The broker, the cards, the gateway holding them and our client, for one fleet size.
class Setup {
public:
    static Setup& For(int cards) {
        static std::unique_ptr<Setup> current;
        if (!current || current->cards_ != cards) {
            current.reset();
            current.reset(new Setup(cards));
        }
        return *current;
    }
    ~Setup() {
        link_.reset();
        echo_.reset();
        if (gateway_) gateway_->Stop(SIGTERM);
        fleet_.reset();
        if (broker_) broker_->Stop(SIGTERM);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& error() const { return error_; }
    int cards() const { return cards_; }
    pid_t gatewayPid() const { return gateway_->pid(); }
    pid_t brokerPid() const { return broker_->pid(); }

    // Publishes one request to each of `count` cards (or echo requests) at once and waits
    // for every answer; adds each one's latency in µs. False with error() on a missing one.
    bool Burst(int count, bool echo, std::vector<double>& latencies) {
        std::vector<std::string> ids;
        ids.reserve(static_cast<std::size_t>(count));
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (int i = 0; i < count; ++i) {
                ids.push_back("c" + std::to_string(++counter_));
                sentAt_[ids.back()] = Clock::time_point{};
            }
        }
        for (int i = 0; i < count; ++i) {
            const std::string& id = ids[static_cast<std::size_t>(i)];
            const auto now = Clock::now();
            {
                std::lock_guard<std::mutex> hold(lock_);
                sentAt_[id] = now;
            }
            if (echo) {
                link_->Publish("bench/echo/" + id + "/request", "{\"id\":\"" + id + "\"}", false);
            } else {
                ++sentToCards_;
                link_->Publish("tavex/cards/" + CardIp(i) + "/command", "{\"id\":\"" + id + "\",\"command\":\"play\"}",
                               false);
            }
        }
        std::unique_lock<std::mutex> hold(lock_);
        if (!answered_.wait_for(hold, std::chrono::seconds(30), [this] { return sentAt_.empty(); })) {
            error_ = std::to_string(sentAt_.size()) + " answers missing after 30 s";
            sentAt_.clear();
            return false;
        }
        if (failures_ != 0) {
            error_ = std::to_string(failures_) + " commands not confirmed";
            return false;
        }
        latencies.insert(latencies.end(), done_.begin(), done_.end());
        done_.clear();
        return true;
    }

    // The cards got as many commands as were sent, each confirmed by its own card: none
    // lost, none twice.
    bool CardsGotTheirCommandsOnce() {
        if (fleet_->Answered() != sentToCards_) {
            error_ = "the cards got " + std::to_string(fleet_->Answered()) + " commands, " +
                     std::to_string(sentToCards_) + " were sent";
            return false;
        }
        return true;
    }

    // A sum and count from the gateway's /metrics page, e.g. "own_work_seconds".
    std::pair<double, double> Histogram(const std::string& name) {
        const tavex::test::HttpAnswer page = tavex::test::HttpGet(kHost, kMetricsPort, "/metrics");
        double sum = 0;
        double count = 0;
        std::istringstream in(page.body);
        const std::string prefix = "tavex_gateway_" + name;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix + "_sum ", 0) == 0) sum = std::stod(line.substr(prefix.size() + 5));
            if (line.rfind(prefix + "_count ", 0) == 0) count = std::stod(line.substr(prefix.size() + 7));
        }
        return {sum, count};
    }

private:
    explicit Setup(int cards) : cards_(cards) {
        RaiseDescriptorLimit(static_cast<rlim_t>(3 * kMostCards + 1000));
        std::string pattern = (std::filesystem::temp_directory_path() / "tavex-gateway-fleet-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
        const std::string config = dir_ + "/mosquitto.conf";
        // As the example configuration: no delayed acknowledgements, bursts kept.
        std::ofstream(config) << "listener " << kBrokerPort << " " << kHost
                              << "\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n"
                              << "max_queued_messages 100000\nmax_inflight_messages 1000\nlog_dest stderr\n"
                              << (geteuid() == 0 ? "user root\n" : "");
        broker_ = std::make_unique<ChildProcess>(std::vector<std::string>{TAVEX_MOSQUITTO_PATH, "-c", config});
        if (!broker_->WaitFor(" running", 10000)) {
            error_ = "mosquitto did not start on " + std::string(kHost) + ":" + std::to_string(kBrokerPort);
            return;
        }
        const std::string url = "mqtt://" + std::string(kHost) + ":" + std::to_string(kBrokerPort);
        gateway_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            TAVEX_GATEWAY_PATH, "--broker", url, "--id", "bench", "--server-port", std::to_string(kServerPort),
            "--metrics", std::string(kHost) + ":" + std::to_string(kMetricsPort), "--log-level", "warning"});
        if (!gateway_->WaitFor(": ready", 15000)) {
            error_ = "the gateway did not start: " + gateway_->output();
            return;
        }
        tavexgw::BrokerSettings settings;
        settings.urls = {url};
        std::string error;
        tavexgw::CheckBrokerSettings(settings, error);
        settings.clientId = "tavex-fleet-bench-" + std::to_string(getpid());
        link_ = std::make_unique<tavexgw::BrokerLink>(settings);
        link_->Subscribe("tavex/cards/+/result/+");
        link_->Subscribe("tavex/cards/+/online/bench");
        link_->Subscribe("bench/echo/+/reply");
        link_->SetHandlers([] {}, [this](const std::string& topic, const std::string& payload,
                                         const tavexgw::MessageProperties&) { OnMessage(topic, payload); });
        if (!link_->Connect(10000, error)) {
            error_ = error;
            return;
        }
        settings.clientId += "-echo";
        echo_ = std::make_unique<tavexgw::BrokerLink>(settings);
        echo_->Subscribe("bench/echo/+/request");
        echo_->SetHandlers([] {}, [this](const std::string& topic, const std::string& payload,
                                         const tavexgw::MessageProperties&) {
            echo_->Publish(topic.substr(0, topic.size() - 7) + "reply", payload, false);
        });
        if (!echo_->Connect(10000, error)) {
            error_ = error;
            return;
        }
        fleet_ = std::make_unique<CardFleet>(cards);
        std::unique_lock<std::mutex> hold(lock_);
        if (!announced_.wait_for(hold, std::chrono::seconds(60), [&] { return online_ >= cards; })) {
            error_ = "only " + std::to_string(online_) + " of " + std::to_string(cards) + " cards announced";
        }
    }

    void OnMessage(const std::string& topic, const std::string& payload) {
        const auto now = Clock::now();
        const nlohmann::json m = nlohmann::json::parse(payload, nullptr, false);
        if (!m.is_object()) return;
        std::lock_guard<std::mutex> hold(lock_);
        if (topic.find("/online/") != std::string::npos) {
            if (m.value("online", false)) ++online_;
            announced_.notify_all();
            return;
        }
        const auto id = m.find("id");
        if (id == m.end() || !id->is_string()) return;
        const auto sent = sentAt_.find(id->get<std::string>());
        if (sent == sentAt_.end()) return;
        if (topic.find("/result/") != std::string::npos && m.value("result", -1) != 0) ++failures_;
        done_.push_back(std::chrono::duration<double, std::micro>(now - sent->second).count());
        sentAt_.erase(sent);
        if (sentAt_.empty()) answered_.notify_all();
    }

    const int cards_;
    int sentToCards_ = 0;
    std::string dir_;
    std::string error_;
    std::unique_ptr<CardFleet> fleet_;
    std::unique_ptr<ChildProcess> broker_;
    std::unique_ptr<ChildProcess> gateway_;
    std::unique_ptr<tavexgw::BrokerLink> link_;
    std::unique_ptr<tavexgw::BrokerLink> echo_;
    std::mutex lock_;
    std::condition_variable answered_;
    std::condition_variable announced_;
    std::unordered_map<std::string, Clock::time_point> sentAt_;
    std::vector<double> done_;
    int online_ = 0;
    int failures_ = 0;
    long counter_ = 0;
};

void Bursts(benchmark::State& state, bool echo) {
    const int cards = static_cast<int>(state.range(0));
    Setup& setup = Setup::For(cards);
    if (!setup.error().empty()) {
        state.SkipWithError(setup.error().c_str());
        return;
    }
    const auto ownBefore = setup.Histogram("own_work_seconds");
    const auto ledgerBefore = setup.Histogram("ledger_wait_seconds");
    std::vector<double> latencies;
    double slowest = 0;
    const double brokerCpu = ProcessCpuSeconds(setup.brokerPid());
    const double gatewayCpu = ProcessCpuSeconds(setup.gatewayPid());
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!setup.Burst(cards, echo, latencies)) {
            state.SkipWithError(setup.error().c_str());
            return;
        }
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (!echo && !setup.CardsGotTheirCommandsOnce()) {
        state.SkipWithError(setup.error().c_str());
        return;
    }
    state.counters["commands_per_s"] =
        benchmark::Counter(static_cast<double>(cards) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["burst_ms"] = slowest;
    // CPU per command: the broker's, and the gateway process's (every thread).
    const double commands = static_cast<double>(cards) * static_cast<double>(state.iterations());
    state.counters["broker_cpu_us"] = (ProcessCpuSeconds(setup.brokerPid()) - brokerCpu) / commands * 1e6;
    if (!echo) state.counters["gateway_cpu_us"] = (ProcessCpuSeconds(setup.gatewayPid()) - gatewayCpu) / commands * 1e6;
    if (!echo) {
        const auto own = setup.Histogram("own_work_seconds");
        const auto ledger = setup.Histogram("ledger_wait_seconds");
        const double n = own.second - ownBefore.second;
        state.counters["own_us"] = n > 0 ? (own.first - ownBefore.first) / n * 1e6 : 0;
        const double m = ledger.second - ledgerBefore.second;
        state.counters["ledger_us"] = m > 0 ? (ledger.first - ledgerBefore.first) / m * 1e6 : 0;
    }
}

void Burst(benchmark::State& state) { Bursts(state, false); }
void Echo(benchmark::State& state) { Bursts(state, true); }

// Iterations: a few hundred round trips for one card, fewer bursts for more.
BENCHMARK(Burst)->Arg(1)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Echo)->Arg(1)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Burst)->Arg(100)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Echo)->Arg(100)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Burst)->Arg(kMostCards)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Echo)->Arg(kMostCards)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void Idle(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Setup& setup = Setup::For(cards);
    if (!setup.error().empty()) {
        state.SkipWithError(setup.error().c_str());
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds(setup.gatewayPid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        share = (ProcessCpuSeconds(setup.gatewayPid()) - before) / wall;
    }
    state.counters["cpu_percent"] = share * 100;
}
BENCHMARK(Idle)->Arg(kMostCards)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
