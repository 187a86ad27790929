// SPDX-License-Identifier: Apache-2.0
// One UDP command against the floor it is measured by, side by side in one run:
//   RawPingPong   - a 19-byte frame and its reply over a socket made beforehand;
//   StartPlayNet  - StartPlay_Net to the same card (goal: at most 1.15x RawPingPong);
//   Paired        - both in turn within each iteration, so that both see the same moment of
//                   a shared machine; its counters give each one's median and their ratio.
//                   Paired/0 with the local port free, Paired/1 with it held by another
//                   socket (the calls then leave from a port the system picks; goal for
//                   both: at most 1.15x).
// The card is a thread of this program on 127.0.0.9, port 8800, answering every datagram
// with a confirmation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "platform/platform.h"
#include "tavex.h"

namespace {

namespace platform = tavex::platform;

constexpr std::uint32_t kCardAddress = (127u << 24) | 9u;
constexpr const char* kCardIp = "127.0.0.9";
constexpr std::uint16_t kCardPort = 8800;
constexpr std::uint16_t kFreeLocalPort = 8811;
constexpr std::uint16_t kHeldLocalPort = 8812;

const std::uint8_t kStartPlay[] = {0xFE, 0x5C, 0x4B, 0x89, 0x13, 0, 0, 0, 0x51, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
const std::uint8_t kConfirm[] = {0xFE, 0x5C, 0x4B, 0x89, 0x14, 0, 0, 0, 0x31, 0, 0, 0, 0, 1, 0, 0, 0, '1', 0xFF, 0xFF};

class EchoCard {
public:
    EchoCard() {
        socket_ = platform::open_udp_socket();
        ok_ = socket_.valid() && platform::bind_socket(socket_.get(), platform::Ipv4Endpoint{kCardAddress, kCardPort});
        if (ok_) thread_ = std::thread([this] { Run(); });
    }
    ~EchoCard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return ok_; }

private:
    void Run() {
        std::uint8_t buffer[2048];
        while (!stop_) {
            const auto got = platform::receive_datagram(socket_.get(), buffer, sizeof buffer, 50);
            if (got.status != platform::ReceiveStatus::Data) continue;
            platform::send_datagram(socket_.get(), kConfirm, sizeof kConfirm, got.from);
        }
    }

    platform::Socket socket_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

EchoCard& Card() {
    static EchoCard card;
    return card;
}

void RawPingPong(benchmark::State& state) {
    if (!Card().ok()) {
        state.SkipWithError("127.0.0.9:8800 is in use");
        return;
    }
    const platform::Socket socket = platform::open_udp_socket();
    std::uint8_t reply[1024];
    for (auto _ : state) {
        platform::send_datagram(socket.get(), kStartPlay, sizeof kStartPlay, {kCardAddress, kCardPort});
        const auto got = platform::receive_datagram(socket.get(), reply, sizeof reply, 1000);
        if (got.status != platform::ReceiveStatus::Data) state.SkipWithError("no reply");
    }
}

void StartPlayNet(benchmark::State& state) {
    if (!Card().ok()) {
        state.SkipWithError("127.0.0.9:8800 is in use");
        return;
    }
    tavex::ResetSettings();
    SetReceiveTimeOut(1000);
    for (auto _ : state) {
        if (StartPlay_Net(kCardIp, 1) != 0) state.SkipWithError("not confirmed");
    }
}

double Median(std::vector<double>& values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Wake-up latency of the card's thread dominates a loopback round trip and drifts with
// the machine's load; pairing the two in every iteration and comparing medians keeps
// that drift out of the ratio.
void Paired(benchmark::State& state) {
    if (!Card().ok()) {
        state.SkipWithError("127.0.0.9:8800 is in use");
        return;
    }
    using Clock = std::chrono::steady_clock;
    tavex::ResetSettings();
    SetReceiveTimeOut(1000);
    // Each run names its own local port, so the thread's socket is made anew for it.
    const std::uint16_t localPort = state.range(0) == 0 ? kFreeLocalPort : kHeldLocalPort;
    platform::Socket holder;
    if (state.range(0) != 0) {
        holder = platform::open_udp_socket();
        if (!platform::bind_socket(holder.get(), platform::Ipv4Endpoint{0, localPort})) {
            state.SkipWithError("the local port to hold is in use");
            return;
        }
    }
    BindNetworkCard("127.0.0.1", localPort);
    const platform::Socket socket = platform::open_udp_socket();
    std::uint8_t reply[1024];
    std::vector<double> raw, call;
    for (auto _ : state) {
        const auto start = Clock::now();
        platform::send_datagram(socket.get(), kStartPlay, sizeof kStartPlay, {kCardAddress, kCardPort});
        const auto got = platform::receive_datagram(socket.get(), reply, sizeof reply, 1000);
        const auto between = Clock::now();
        const int result = StartPlay_Net(kCardIp, 1);
        const auto end = Clock::now();
        if (got.status != platform::ReceiveStatus::Data || result != 0) {
            state.SkipWithError("no reply");
            break;
        }
        raw.push_back(std::chrono::duration<double, std::micro>(between - start).count());
        call.push_back(std::chrono::duration<double, std::micro>(end - between).count());
    }
    const double rawMedian = Median(raw), callMedian = Median(call);
    state.counters["raw_us"] = rawMedian;
    state.counters["call_us"] = callMedian;
    state.counters["ratio"] = rawMedian > 0 ? callMedian / rawMedian : 0;
}

BENCHMARK(RawPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(StartPlayNet)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(Paired)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
