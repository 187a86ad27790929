// SPDX-License-Identifier: Apache-2.0
// A fleet of cards on one card server, each card from its own loopback address
// (127.70.0.1 upwards), played by the tests' dial-in fleet, which greets back and answers
// frames at once. One run per fleet size; the counters, side by side:
//   register_s       cards arriving 50 at a time: the first connect until all registered
//   register_cpu_s   the server thread's CPU time for that
//   burst_s          every card hung up and connecting again in the same moment (a power
//                    cut): until all are greeted and registered; burst_lost cards never were
//   send_cpu_us      the server thread's CPU time per send through it (StartPlay_Net, mode 3)
//   wakes_per_send   server wake-ups per send (goal 0)
//   threads16_ratio  sends from 16 threads against what the mandated 20 ms pause after
//                    each frame allows (goal at most 1.1)
//   churn_back_s     10 % of the cards reconnecting every second for 3 s: from the end of
//                    the churn until every card is registered on its new connection
//   close_ms         CloseServer; fd_left descriptors not given back
//   raw_close_ms     beside it: the same cards held by a plain epoll server, their sockets
//                    closed on every core (goal: close_ms within 1.5 times this)
//   bytes_per_card   heap the library gives back at CloseServer, per card (goal 300)
//   raw_bytes_per_card  beside it: the plain server's heap per card
// The descriptor limit is raised as far as the process may (root: as needed). On Linux,
// more than net.core.somaxconn cards connecting at once also needs that raised.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <malloc.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/dial_in_fleet.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/card_server.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace {

using tavex::platform::monotonic_ms;

constexpr std::uint16_t kServerPort = 8952;
constexpr std::uint16_t kRawServerPort = 8953;
using tavex::test::kGreetingSize;

// Card i dials from 127.70.(i / 250).(i % 250 + 1).
constexpr std::uint32_t kFirstCard = (127u << 24) | (70u << 16) | 1u;
std::uint32_t CardAddress(int index) { return tavex::test::DialInFleet::CardAddress(kFirstCard, index); }

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) count += entry->d_name[0] != '.';
        closedir(fds);
    }
    return count;
}

std::set<int> Threads() {
    std::set<int> tids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') tids.insert(std::atoi(entry->d_name));
        }
        closedir(tasks);
    }
    return tids;
}

// User plus system time of one thread of this process, in seconds.
double ThreadCpuSeconds(int tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const auto space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    if (fields.size() < 13) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void RaiseDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < wanted) limit.rlim_max = wanted;  // works for root
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The cards (the tests' dial-in fleet), served by a child process of their own, so that
// the cards' descriptors do not count against the server's limit. The parent sends it
// commands through a pipe; the counts come back in shared memory.
class Fleet {
public:
    explicit Fleet(int size) : size_(size) {
        shared_ = static_cast<Shared*>(
            mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (shared_) Shared;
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
    ~Fleet() {
        Command(kExit, 0, 0);
        close(commands_);
        waitpid(child_, nullptr, 0);
        munmap(shared_, sizeof(Shared));
    }

    // Cards [first, last) start (or restart) their connections; each greets back when
    // greeted.
    void Connect(int first, int last, std::uint16_t port = kServerPort) { Command(kConnect, first, last, port); }
    void HangUp(int first, int last) { Command(kHangUp, first, last); }
    int Greeted() const { return shared_->counts.greeted.load(); }
    int Answered() const { return shared_->counts.answered.load(); }
    void ResetGreeted() { Command(kResetGreeted, 0, 0); }

private:
    enum Op : int { kConnect, kHangUp, kResetGreeted, kExit };
    struct Shared {
        tavex::test::DialInFleet::Counts counts;
        std::atomic<int> commandsDone{0};
    };

    // Waits until the child carried the command out, so what follows sees its effect.
    void Command(int op, int first, int last, int port = kServerPort) {
        const int message[4] = {op, first, last, port};
        const int done = shared_->commandsDone.load();
        if (write(commands_, message, sizeof message) != sizeof message) return;
        while (op != kExit && shared_->commandsDone.load() == done) std::this_thread::yield();
    }

    void Serve(int commands) {
        tavex::test::DialInFleet cards(size_, kFirstCard, shared_->counts);
        pollfd waits[2] = {{commands, POLLIN, 0}, {cards.descriptor(), POLLIN, 0}};
        for (;;) {
            if (poll(waits, 2, -1) <= 0) continue;
            if (waits[0].revents != 0) {
                int message[4];
                if (read(commands, message, sizeof message) != sizeof message || message[0] == kExit) return;
                // Each card dials the server on its own address.
                if (message[0] == kConnect)
                    cards.Dial(message[1], message[2], 0, static_cast<std::uint16_t>(message[3]));
                if (message[0] == kHangUp) cards.HangUp(message[1], message[2]);
                if (message[0] == kResetGreeted) shared_->counts.greeted = 0;
                ++shared_->commandsDone;
            }
            if (waits[1].revents != 0) cards.Serve(0);
        }
    }

    int size_;
    Shared* shared_ = nullptr;
    pid_t child_ = -1;
    int commands_ = -1;
};

// The floor the server is held against: a plain epoll server that greets the fleet and
// keeps each card's descriptor in an array, nothing else. Heap per card, and how long
// closing them takes on every core.
struct RawFigures {
    double bytesPerCard = 0;
    double closeMs = 0;
};

RawFigures RawServer(Fleet& fleet, int size) {
    RawFigures figures;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kRawServerPort);
    if (bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(listener, SOMAXCONN) != 0) {
        close(listener);
        return figures;
    }
    const std::size_t heapBefore = mallinfo2().uordblks;
    {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        std::vector<int> cards;
        epoll_event listening{};
        listening.events = EPOLLIN;
        epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &listening);
        const std::string greeting(kGreetingSize, '\0');
        fleet.ResetGreeted();
        fleet.Connect(0, size, kRawServerPort);
        epoll_event events[64];
        const auto deadline = monotonic_ms() + 60000;
        while (static_cast<int>(cards.size()) < size && monotonic_ms() < deadline) {
            if (epoll_wait(epoll, events, 64, 100) <= 0) continue;
            for (int fd; (fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
                epoll_event hangUp{};
                hangUp.events = EPOLLRDHUP | EPOLLONESHOT;
                hangUp.data.u64 = cards.size();
                epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &hangUp);
                cards.push_back(fd);
            }
        }
        cards.shrink_to_fit();
        figures.bytesPerCard = static_cast<double>(mallinfo2().uordblks - heapBefore) / size;

        const auto closeStart = monotonic_ms();
        const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> closers;
        for (std::size_t t = 0; t < threads; ++t) {
            closers.emplace_back([&, t] {
                for (std::size_t i = t; i < cards.size(); i += threads) close(cards[i]);
            });
        }
        for (auto& closer : closers) closer.join();
        close(epoll);
        figures.closeMs = static_cast<double>(monotonic_ms() - closeStart);
    }
    close(listener);
    return figures;
}

template <typename Condition>
double SecondsUntil(Condition condition, int limitMs) {
    const auto start = monotonic_ms();
    while (!condition() && monotonic_ms() - start < limitMs) tavex::platform::sleep_ms(1);
    return static_cast<double>(monotonic_ms() - start) / 1000.0;
}

std::size_t Registered() { return tavex::CardRegistry::Instance().Size(); }

void CardFleet(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto needed = static_cast<rlim_t>(size + 2000);  // the cards live in a child process
    RaiseDescriptorLimit(needed);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < needed) {
        state.SkipWithError(("the descriptor limit " + std::to_string(limit.rlim_cur) +
                             " is too low for this fleet (ulimit -n, as root)")
                                .c_str());
        return;
    }
    tavex::ResetSettings();
    SetTimeOut(1000, 1000);
    for (auto _ : state) {
        Fleet fleet(size);  // forked before the library starts a thread
        const std::size_t descriptorsBefore = OpenDescriptors();
        const auto threadsBefore = Threads();
        if (tavex::StartCardServer(kServerPort) != tavex::ServerStart::Started) {
            state.SkipWithError("the server port 8952 is in use");
            return;
        }
        int serverThread = 0;
        for (int tid : Threads()) {
            if (!threadsBefore.count(tid)) serverThread = tid;
        }
        {
            // A few at a time.
            double cpu = ThreadCpuSeconds(serverThread);
            const auto start = monotonic_ms();
            for (int first = 0; first < size; first += 50) {
                fleet.Connect(first, std::min(size, first + 50));
                while (fleet.Greeted() < first - 100) tavex::platform::sleep_ms(1);
            }
            SecondsUntil([&] { return Registered() == static_cast<std::size_t>(size); }, 60000);
            state.counters["register_missing"] = size - static_cast<double>(Registered());
            state.counters["register_s"] = static_cast<double>(monotonic_ms() - start) / 1000.0;
            state.counters["register_cpu_s"] = ThreadCpuSeconds(serverThread) - cpu;

            // Sends from one thread.
            const int sends = std::min(size, 2000);
            const std::uint64_t wakes = tavex::CardServerWakeUpsForTest();
            cpu = ThreadCpuSeconds(serverThread);
            int failed = 0;
            for (int s = 0; s < sends; ++s) {
                const int card = static_cast<int>((static_cast<std::int64_t>(s) * 7919) % size);
                failed += StartPlay_Net(tavex::FormatDottedIpv4(CardAddress(card)).c_str(), 3) != 0;
            }
            state.counters["send_cpu_us"] = (ThreadCpuSeconds(serverThread) - cpu) * 1e6 / sends;
            state.counters["wakes_per_send"] = static_cast<double>(tavex::CardServerWakeUpsForTest() - wakes) / sends;
            state.counters["send_failed"] = failed;

            // Sends from 16 threads, each to cards of its own.
            constexpr int kThreads = 16, kSendsPerThread = 40;
            const auto sixteenStart = monotonic_ms();
            std::vector<std::thread> senders;
            for (int t = 0; t < kThreads; ++t) {
                senders.emplace_back([&, t] {
                    for (int s = 0; s < kSendsPerThread; ++s) {
                        const int card = (t + s * kThreads) % size;
                        StartPlay_Net(tavex::FormatDottedIpv4(CardAddress(card)).c_str(), 3);
                    }
                });
            }
            for (auto& sender : senders) sender.join();
            state.counters["threads16_ratio"] =
                static_cast<double>(monotonic_ms() - sixteenStart) / (kSendsPerThread * 20.0);

            // 10 % of the cards reconnect every second for 3 s (1 % every 100 ms).
            const int perTick = std::max(1, size / 100);
            int next = 0;
            for (int tick = 0; tick < 30; ++tick) {
                const int first = next, last = std::min(size, next + perTick);
                fleet.Connect(first, last);  // hangs up first
                next = last % size;
                tavex::platform::sleep_ms(100);
            }
            const int reconnected = std::min(size, 30 * perTick);
            const int greetedBefore = size;  // every card was greeted once before the churn
            state.counters["churn_back_s"] = SecondsUntil(
                [&] {
                    return fleet.Greeted() >= greetedBefore + reconnected &&
                           Registered() == static_cast<std::size_t>(size);
                },
                60000);

            // A power cut: every card hangs up and comes back in the same moment.
            fleet.HangUp(0, size);
            SecondsUntil([&] { return Registered() == 0; }, 30000);
            fleet.ResetGreeted();
            const auto burstStart = monotonic_ms();
            fleet.Connect(0, size);
            SecondsUntil([&] { return fleet.Greeted() == size && Registered() == static_cast<std::size_t>(size); },
                         60000);
            state.counters["burst_s"] = static_cast<double>(monotonic_ms() - burstStart) / 1000.0;
            state.counters["burst_lost"] = size - fleet.Greeted();

            const std::size_t heapHeld = mallinfo2().uordblks;
            const auto closeStart = monotonic_ms();
            tavex::StopCardServers();
            state.counters["close_ms"] = static_cast<double>(monotonic_ms() - closeStart);
            const std::size_t heapAfter = mallinfo2().uordblks;
            state.counters["bytes_per_card"] =
                heapHeld > heapAfter ? static_cast<double>(heapHeld - heapAfter) / size : 0;
        }
        state.counters["fd_left"] = static_cast<double>(OpenDescriptors()) - static_cast<double>(descriptorsBefore);
        const RawFigures raw = RawServer(fleet, size);
        state.counters["raw_bytes_per_card"] = raw.bytesPerCard;
        state.counters["raw_close_ms"] = raw.closeMs;
    }
}

BENCHMARK(CardFleet)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
