// SPDX-License-Identifier: Apache-2.0
// The card server while nothing happens: how often its thread wakes (it should not at
// all), and how long CloseServer takes to end it (at once, not after a poll period).
// Each iteration opens the server, leaves it idle for 200 ms, then times CloseServer.
// Counters: wake_ups_per_idle_second (goal 0); the reported time is CloseServer's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/platform.h"
#include "transport/card_server.h"

namespace {

constexpr int kServerPort = 8951;
constexpr int kIdleMs = 200;

void IdleServerThenClose(benchmark::State& state) {
    std::uint64_t idleWakeUps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (tavex::StartCardServer(kServerPort) != tavex::ServerStart::Started) {
            state.SkipWithError("the server port 8951 is in use");
            break;
        }
        const std::uint64_t before = tavex::CardServerWakeUpsForTest();
        tavex::platform::sleep_ms(kIdleMs);
        idleWakeUps += tavex::CardServerWakeUpsForTest() - before;
        state.ResumeTiming();
        tavex::StopCardServers();
    }
    const double idleSeconds = static_cast<double>(state.iterations()) * kIdleMs / 1000.0;
    state.counters["wake_ups_per_idle_second"] = idleSeconds > 0 ? idleWakeUps / idleSeconds : 0;
}
BENCHMARK(IdleServerThenClose)->Iterations(10)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
