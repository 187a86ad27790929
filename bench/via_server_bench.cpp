// SPDX-License-Identifier: Apache-2.0
// Sends over the card connection server: one StartPlay to each of 64 connected cards,
// from one thread and from 8 threads. Each exchange costs at least the 20 ms pause after
// the frame, so sends to different cards must overlap for the 8-thread run to be faster.
// Compare items_per_second (sends per second): with threads the reported time is the wall
// time divided by the iterations of all threads together.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/dial_in_card.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace {

constexpr int kCards = 64;
constexpr std::uint16_t kServerPort = 19079;

// Cards connect from 127.0.60.1 .. 127.0.60.64, so each has its own IP text.
std::uint32_t CardAddress(int index) { return (127u << 24) | (60u << 8) | static_cast<std::uint32_t>(index + 1); }

// Cards (the tests' dial-in card) that connected to the server and confirm every frame at
// once, for as long as the process runs.
std::vector<std::unique_ptr<tavex::test::DialInCard>>& Cards() {
    static std::vector<std::unique_ptr<tavex::test::DialInCard>> cards;
    static std::once_flag once;
    std::call_once(once, [] {
        SetTimeOut(500, 500);
        OpenServer(kServerPort);
        for (int i = 0; i < kCards; ++i) {
            auto card = std::make_unique<tavex::test::DialInCard>(tavex::FormatDottedIpv4(CardAddress(i)));
            if (!card->Join(kServerPort)) {
                std::fprintf(stderr, "card %s could not join the server\n", card->Ip().c_str());
                std::exit(1);
            }
            card->AnswerFrames([](int) { return tavex::test::CardAnswer::AtOnce; });
            cards.push_back(std::move(card));
        }
        const auto deadline = tavex::platform::monotonic_ms() + 5000;
        while (tavex::CardRegistry::Instance().Size() < static_cast<std::size_t>(kCards)) {
            if (tavex::platform::monotonic_ms() > deadline) {
                std::fprintf(stderr, "cards were not all registered\n");
                std::exit(1);
            }
            tavex::platform::sleep_ms(1);
        }
    });
    return cards;
}

std::atomic<int> g_failedSends{0};

void BM_ViaServerSendTo64Cards(benchmark::State& state) {
    const auto& cards = Cards();
    const int threads = state.threads();
    const int first = state.thread_index();
    std::int64_t sends = 0;
    for (auto _ : state) {
        // The threads share the 64 cards between them; together they reach each once.
        for (int c = first; c < kCards; c += threads) {
            if (StartPlay_Net(cards[static_cast<std::size_t>(c)]->Ip().c_str(), tavex::kNetModeViaServer) != 0) {
                g_failedSends.fetch_add(1);
            }
            ++sends;
        }
    }
    state.SetItemsProcessed(sends);
    if (first == 0) state.counters["failed"] = g_failedSends.exchange(0);
}

BENCHMARK(BM_ViaServerSendTo64Cards)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
