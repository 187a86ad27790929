// SPDX-License-Identifier: Apache-2.0
// A whole display program of 20 templates (five each of internal text, collected data,
// date-time and line-up, over two pages) sent over UDP to a card on loopback that
// confirms every frame at once: 21 exchanges per program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/settings.h"
#include "platform/platform.h"
#include "tavex.h"

namespace {

// Times sending a complete program to a card played by a thread of this same process. The
// benchmark builds the program through the library's calls with the clock stopped, then times
// SendTemplateData_Net while the thread answers each datagram it receives with one fixed
// confirmation. The card must be bound before the first send, and it lives only as long as one run
// of the benchmark function.
constexpr std::uint32_t kCardAddress = (127u << 24) | 99u;  // 127.0.0.99
// Must name the same address as kCardAddress, or the frames go to a place where nobody answers.
const char* const kCardIp = "127.0.0.99";

class LoopbackCard {
public:
    // The thread starts only after a successful bind. Otherwise the socket is reset, which makes
    // ready() false and leaves no thread to join.
    LoopbackCard() {
        socket_ = tavex::platform::open_udp_socket();
        if (!tavex::platform::bind_socket(socket_.get(), {kCardAddress, 8800})) {
            socket_.reset();
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve waits at most 50 ms per receive, so it soon sees the flag. The join is required:
    // destroying a running std::thread ends the program.
    ~LoopbackCard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool ready() const { return socket_.valid(); }

private:
    void Serve() {
        static const std::uint8_t kConfirm[] = {0xFE, 0x5C, 0x4B, 0x89, 0x14, 0, 0, 0,   0x31, 0,
                                                0,    0,    0,    1,    0,    0, 0, '1', 0xFF, 0xFF};
        std::uint8_t buffer[2048];
        while (!stop_) {
            const auto received = tavex::platform::receive_datagram(socket_.get(), buffer, sizeof buffer, 50);
            // A timeout or an error only leads back to the check of stop_.
            if (received.status != tavex::platform::ReceiveStatus::Data) continue;
            // The answer goes to the sender's own endpoint, so the client may use any local port.
            tavex::platform::send_datagram(socket_.get(), kConfirm, sizeof kConfirm, received.from);
        }
    }

    tavex::platform::Socket socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BuildProgram() {
    for (int page = 1; page <= 2; ++page) {
        AddShowPage(page, "00:00", "24:00", 0);
        AddArea(page, 0, 0, 192, 32);
        // Each pass adds one template of both kinds; the numbers 100 to 104 here and 200 to 204
        // below do not repeat within a page.
        for (int i = 0; i < 5; ++i) {
            AddTemplate_InternalText(page, "Window 3: number A017, please", 100 + i, 0, 9, 1, 1, 3, 1, 3, 0);
            AddTemplate_CollectData(page, "23.5", 2, 0, 1, 2, 3);
        }
        AddArea(page, 0, 32, 192, 32);
        for (int i = 0; i < 5; ++i) {
            AddTemplate_DateTime(page, 200 + i, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0);
            AddTemplate_LineUp(page, "A017", 1, 0, 1, 2, 3, 0);
        }
    }
}

void ProgramOf20TemplatesOverUdp(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count; each call
    // binds the port anew and frees it on return.
    LoopbackCard card;
    if (!card.ready()) {
        state.SkipWithError("cannot bind the loopback card to 127.0.0.99:8800");
        return;
    }
    SetTimeOut(500, 500);
    BindNetworkCard("127.0.0.1", 0);  // any free local port
    int failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BuildProgram();
        state.ResumeTiming();
        // A failed send is counted and the run goes on, so read the time together with the failed
        // counter.
        if (SendTemplateData_Net(kCardIp, 1) != 0) ++failed;
    }
    state.SetItemsProcessed(state.iterations() * 21);  // frames
    state.counters["failed"] = failed;
}
BENCHMARK(ProgramOf20TemplatesOverUdp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
