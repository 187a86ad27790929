// SPDX-License-Identifier: Apache-2.0
// One tavex-gateway holding a fleet of dial-in cards, commands sent through a mosquitto
// broker (127.232.0.1:18831, the gateway's card server on port 18832, its /metrics on
// 127.232.0.1:18833). The cards are sockets from their own loopback addresses
// (127.232.1.1 upwards), served by a child process of their own that greets back and
// answers every frame at once, and counts the frames each card got.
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
// Each card must have got exactly the commands sent to it (none lost, none twice), or
// the run reports an error. Needs a descriptor limit above twice the fleet (root raises
// it) and net.core.somaxconn of at least 500.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "broker_link.h"
#include "gateway/child_process.h"

namespace {

using tavex::test::ChildProcess;
using Clock = std::chrono::steady_clock;

const char* const kHost = "127.232.0.1";
constexpr int kBrokerPort = 18831;
constexpr int kServerPort = 18832;
constexpr int kMetricsPort = 18833;
constexpr int kMostCards = 10000;
// The confirmation a card sends for a frame (and for the server's greeting).
const std::uint8_t kConfirm[] = {0xFE, 0x5C, 0x4B, 0x89, 0x14, 0, 0, 0, 0x31, 0,
                                 0,    0,    0,    1,    0,    0, 0, '1',  0xFF, 0xFF};

std::uint32_t CardAddress(int i) { return (127u << 24) | (232u << 16) | ((1u + i / 250) << 8) | (1u + i % 250); }
std::string CardIp(int i) {
    const std::uint32_t a = CardAddress(i);
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// The cards, in a child process forked before any thread, so that their descriptors
// count against its own limit. Commands arrive through a pipe; counts come back in
// shared memory.
class CardFleet {
public:
    explicit CardFleet(int size) : size_(size) {
        void* memory = mmap(nullptr, sizeof(Shared) + sizeof(std::atomic<int>) * static_cast<std::size_t>(size),
                            PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        shared_ = new (memory) Shared;
        frames_ = reinterpret_cast<std::atomic<int>*>(static_cast<char*>(memory) + sizeof(Shared));
        for (int i = 0; i < size; ++i) new (&frames_[i]) std::atomic<int>(0);
        int fds[2];
        if (pipe(fds) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(fds[1]);
            Serve(fds[0]);
            _exit(0);
        }
        close(fds[0]);
        commands_ = fds[1];
    }
    ~CardFleet() {
        const int stop[2] = {-1, -1};
        if (write(commands_, stop, sizeof stop) != sizeof stop) {
        }
        close(commands_);
        waitpid(child_, nullptr, 0);
        munmap(shared_, sizeof(Shared) + sizeof(std::atomic<int>) * static_cast<std::size_t>(size_));
    }
    // Cards [first, last) connect to the gateway's card server.
    void Connect(int first, int last) {
        const int range[2] = {first, last};
        if (write(commands_, range, sizeof range) != sizeof range) return;
    }
    int Greeted() const { return shared_->greeted.load(); }
    int Frames(int card) const { return frames_[card].load(); }

private:
    struct Shared {
        std::atomic<int> greeted{0};
    };
    struct Card {
        int fd = -1;
        bool greeted = false;
        std::string pending;
    };

    void Serve(int commands) {
        std::vector<Card> cards(static_cast<std::size_t>(size_));
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event pipeEvent{};
        pipeEvent.events = EPOLLIN;
        pipeEvent.data.u32 = UINT32_MAX;
        epoll_ctl(epoll, EPOLL_CTL_ADD, commands, &pipeEvent);
        std::vector<epoll_event> events(1024);
        char buffer[8192];
        for (;;) {
            const int count = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), -1);
            for (int e = 0; e < count; ++e) {
                const std::uint32_t index = events[static_cast<std::size_t>(e)].data.u32;
                if (index == UINT32_MAX) {
                    int range[2];
                    if (read(commands, range, sizeof range) != sizeof range || range[0] < 0) return;
                    for (int i = range[0]; i < range[1]; ++i) Start(epoll, cards[static_cast<std::size_t>(i)], i);
                    continue;
                }
                Card& card = cards[index];
                const ssize_t n = read(card.fd, buffer, sizeof buffer);
                if (n <= 0) {
                    if (n == 0) {
                        epoll_ctl(epoll, EPOLL_CTL_DEL, card.fd, nullptr);
                        close(card.fd);
                        card.fd = -1;
                    }
                    continue;
                }
                card.pending.append(buffer, static_cast<std::size_t>(n));
                // Whole frames only: magic, then the total length.
                while (card.pending.size() >= 8) {
                    std::uint32_t length = 0;
                    std::memcpy(&length, card.pending.data() + 4, 4);
                    if (card.pending.size() < length) break;
                    card.pending.erase(0, length);
                    if (!card.greeted) {
                        card.greeted = true;
                        ++shared_->greeted;
                    } else {
                        ++frames_[index];
                    }
                    if (send(card.fd, kConfirm, sizeof kConfirm, MSG_NOSIGNAL) != sizeof kConfirm) break;
                }
            }
        }
    }

    static void Start(int epoll, Card& card, int i) {
        card.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(card.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(CardAddress(i));
        bind(card.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kServerPort);
        to.sin_addr.s_addr = htonl((127u << 24) | (232u << 16) | 1u);
        if (connect(card.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(card.fd);
            card.fd = -1;
            return;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = static_cast<std::uint32_t>(i);
        epoll_ctl(epoll, EPOLL_CTL_ADD, card.fd, &event);
    }

    int size_;
    Shared* shared_ = nullptr;
    std::atomic<int>* frames_ = nullptr;
    pid_t child_ = -1;
    int commands_ = -1;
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
                ++sentTo_[i];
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

    // Every card got exactly what was sent to it.
    bool CardsGotTheirCommandsOnce() {
        for (int i = 0; i < cards_; ++i) {
            // A result can come just before the card's count is read: wait a moment for it.
            const auto until = Clock::now() + std::chrono::seconds(2);
            while (fleet_->Frames(i) < sentTo_[i] && Clock::now() < until) std::this_thread::yield();
            if (fleet_->Frames(i) != sentTo_[i]) {
                error_ = "card " + CardIp(i) + " got " + std::to_string(fleet_->Frames(i)) + " commands, " +
                         std::to_string(sentTo_[i]) + " were sent";
                return false;
            }
        }
        return true;
    }

    // A sum and count from the gateway's /metrics page, e.g. "own_work_seconds".
    std::pair<double, double> Histogram(const std::string& name) {
        httplib::Client http(kHost, kMetricsPort);
        const auto response = http.Get("/metrics");
        if (!response) return {0, 0};
        double sum = 0;
        double count = 0;
        std::istringstream in(response->body);
        const std::string prefix = "tavex_gateway_" + name;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix + "_sum ", 0) == 0) sum = std::stod(line.substr(prefix.size() + 5));
            if (line.rfind(prefix + "_count ", 0) == 0) count = std::stod(line.substr(prefix.size() + 7));
        }
        return {sum, count};
    }

private:
    explicit Setup(int cards) : cards_(cards), sentTo_(static_cast<std::size_t>(cards), 0) {
        RaiseDescriptorLimit(static_cast<rlim_t>(3 * kMostCards + 1000));
        // Forked before this process starts a thread.
        fleet_ = std::make_unique<CardFleet>(cards);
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
        // The cards dial in a few hundred at a time (the server's backlog).
        for (int first = 0; first < cards; first += 500) {
            const int last = std::min(cards, first + 500);
            fleet_->Connect(first, last);
            const auto until = Clock::now() + std::chrono::seconds(20);
            while (fleet_->Greeted() < last && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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
    std::vector<int> sentTo_;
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
