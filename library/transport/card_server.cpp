#include "transport/card_server.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/export_guard.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "protocol/clock_text.h"
#include "protocol/command_catalogue.h"
#include "protocol/standard_frame.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/ipv4_text.h"

namespace tavex {
namespace {

class ScopedSocket {
public:
    explicit ScopedSocket(platform::SocketHandle socket) : socket_(socket) {}
    ~ScopedSocket() {
        if (socket_ != platform::kInvalidSocket) platform::close_socket(socket_);
    }
    ScopedSocket(ScopedSocket&& other) noexcept : socket_(other.release()) {}
    ScopedSocket& operator=(ScopedSocket&& other) noexcept {
        if (this != &other) {
            if (socket_ != platform::kInvalidSocket) platform::close_socket(socket_);
            socket_ = other.release();
        }
        return *this;
    }
    platform::SocketHandle get() const { return socket_; }
    platform::SocketHandle release() {
        const auto socket = socket_;
        socket_ = platform::kInvalidSocket;
        return socket;
    }

private:
    platform::SocketHandle socket_;
};

// A card that was greeted and has not answered yet.
struct GreetedCard {
    ScopedSocket connection;
    std::string ip;
    std::int64_t deadline;  // registered without an answer from then on
};

// Sends the greeting to a newly accepted card. Nothing here waits: the card's answer is
// picked up by the server loop.
GreetedCard Greet(platform::Accepted accepted) {
    ScopedSocket connection(accepted.socket);
    // Registered connections must not block: a send to the card only picks up what the
    // card has already answered.
    platform::set_nonblocking(connection.get());
    if (const auto greeting = BuildServerGreeting(FormatClockText(ClockForm::Long))) {
        // A fresh connection always has room for 42 bytes.
        platform::send_bytes(connection.get(), greeting->begin(), greeting->size(), 0);
    }
    const std::int64_t deadline = platform::monotonic_ms() + ReceiveTimeOut();
    return GreetedCard{std::move(connection), FormatDottedIpv4(accepted.peer.address), deadline};
}

void RegisterCard(GreetedCard& card) {
    if (CardRegistry::Instance().Register(card.connection.get(), card.ip)) card.connection.release();
}

// Reads away what a card sent; false when it hung up. Bytes nobody asked for (a late
// answer) would be discarded by the next exchange anyway.
bool StillConnected(platform::SocketHandle socket) {
    std::uint8_t scratch[kGreetingAnswerBuffer];
    for (int i = 0; i < 64; ++i) {
        const auto received = platform::receive_bytes(socket, scratch, sizeof scratch, 0);
        if (received.status == platform::ReceiveStatus::TimedOut) return true;
        if (received.status != platform::ReceiveStatus::Data) return false;
    }
    return true;
}

// A registered card's connection became readable. A card that hung up is dropped at
// once, so its descriptor does not linger until it reconnects; one in an exchange is
// left to that exchange.
void LookAtCard(const std::shared_ptr<CardRecord>& record) {
    std::unique_lock<std::mutex> exchange(record->exchangeLock, std::try_to_lock);
    if (!exchange.owns_lock() || !record->Active || record->Socket == platform::kInvalidSocket) return;
    if (StillConnected(record->Socket)) return;
    CloseCardConnection(*record);
    exchange.unlock();
    CardRegistry::Instance().Forget(record);
}

std::atomic<std::uint64_t> wakeUps{0};

// One wait covers new connections, answers to greetings, the registered cards and the
// wake signal (a stop, or a card whose exchange ended), so no peer, silent or gone, holds
// up another or the stop, and an idle server sleeps until something happens.
void Serve(platform::SocketHandle listener, platform::WakeSignal& wake, const std::atomic<bool>& stop) {
    std::vector<GreetedCard> greeted;
    while (!stop.load()) {
        std::vector<platform::SocketHandle> sockets{listener, wake.handle()};
        for (const GreetedCard& card : greeted) sockets.push_back(card.connection.get());
        // Cards in an exchange are not watched: the exchange reads their socket.
        std::vector<std::shared_ptr<CardRecord>> watched;
        for (auto& record : CardRegistry::Instance().Records()) {
            std::unique_lock<std::mutex> exchange(record->exchangeLock, std::try_to_lock);
            if (!exchange.owns_lock() || !record->Active || record->Socket == platform::kInvalidSocket) continue;
            sockets.push_back(record->Socket);
            watched.push_back(std::move(record));
        }
        // Only a greeted card's deadline limits the wait.
        std::int64_t wait = platform::kWaitWithoutLimit;
        const std::int64_t now = platform::monotonic_ms();
        for (const GreetedCard& card : greeted) {
            const std::int64_t left = std::clamp<std::int64_t>(card.deadline - now, 0, INT32_MAX);
            wait = wait == platform::kWaitWithoutLimit ? left : std::min(wait, left);
        }

        const std::vector<bool> ready = platform::wait_readable(sockets, static_cast<int>(wait));
        wakeUps.fetch_add(1, std::memory_order_relaxed);
        if (ready[1]) wake.clear();

        constexpr std::size_t kFirstGreeted = 2;
        const std::size_t firstWatched = kFirstGreeted + greeted.size();
        const std::int64_t after = platform::monotonic_ms();
        std::vector<GreetedCard> stillGreeted;
        for (std::size_t i = 0; i < greeted.size(); ++i) {
            GreetedCard& card = greeted[i];
            if (ready[kFirstGreeted + i]) {
                // One read takes the answer; whatever it says is not examined.
                std::uint8_t answer[kGreetingAnswerBuffer];
                const auto received = platform::receive_bytes(card.connection.get(), answer, sizeof answer, 0);
                if (received.status == platform::ReceiveStatus::Data) {
                    RegisterCard(card);
                    continue;
                }
                if (received.status != platform::ReceiveStatus::TimedOut) continue;  // gone: closed here
            }
            if (after >= card.deadline) {
                RegisterCard(card);
                continue;
            }
            stillGreeted.push_back(std::move(card));
        }
        greeted.swap(stillGreeted);

        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (ready[firstWatched + i]) LookAtCard(watched[i]);
        }

        if (ready[0]) {
            if (auto accepted = platform::accept_connection(listener, 0)) {
                greeted.push_back(Greet(*accepted));
            } else {
                // An accept that fails at once (out of descriptors, say) must not turn
                // the loop into a busy spin.
                platform::sleep_ms(kAcceptRetryPauseMs);
            }
        }
    }
}

struct ServerThread {
    std::unique_ptr<platform::SocketLibrary> socketLibrary;
    std::unique_ptr<platform::WakeSignal> wake;
    platform::SocketHandle listener = platform::kInvalidSocket;  // closed by the thread
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

void RunServer(ServerThread* self) {
    try {
        ScopedSocket listener(self->listener);
        Serve(listener.get(), *self->wake, self->stop);
    } catch (...) {
        // Nothing may leave the thread; the server just ends.
    }
    self->finished.store(true);
}

class ServerControl {
public:
    ServerControl() {
        // Made first, so it is destroyed after this object's destructor has stopped the
        // servers and emptied it.
        CardRegistry::Instance();
    }
    ~ServerControl() {
        // Library unload: the threads must not outlive the code they run.
        GuardedVoid([this] { StopAll(); });
    }

    // The port is bound and listened on before this returns, so the host learns of a
    // port it cannot have.
    bool Start(int port) {
        auto server = std::make_unique<ServerThread>();
        server->socketLibrary = std::make_unique<platform::SocketLibrary>();
        if (!server->socketLibrary->started()) return false;
        server->wake = std::make_unique<platform::WakeSignal>();
        if (!server->wake->valid()) return false;
        ScopedSocket listener(platform::open_tcp_socket());
        if (listener.get() == platform::kInvalidSocket) return false;
        // Lets a server opened again on the same port bind while old card connections
        // linger in TIME_WAIT; a port some socket still listens on stays refused.
        platform::set_reuse_address(listener.get());
        if (!platform::set_nonblocking(listener.get())) return false;
        if (!platform::bind_socket(listener.get(), platform::Ipv4Endpoint{0, static_cast<std::uint16_t>(port & 0xFFFF)}) ||
            !platform::listen_socket(listener.get(), kServerBacklog)) {
            return false;
        }
        CardRegistry::Instance().Clear();

        std::lock_guard<std::mutex> lock(lock_);
        ReapFinished();
        platform::keep_library_loaded();
        server->listener = listener.get();
        server->thread = std::thread(RunServer, server.get());
        listener.release();
        servers_.push_back(std::move(server));
        return true;
    }

    void StopAll() {
        // Joined outside the lock: Start and Running must not wait for a thread to end.
        std::vector<std::unique_ptr<ServerThread>> stopping;
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping.swap(servers_);
        }
        for (auto& server : stopping) {
            server->stop.store(true);
            server->wake->raise();
        }
        for (auto& server : stopping) {
            if (server->thread.joinable()) server->thread.join();
        }
        CardRegistry::Instance().Clear();
    }

    void WakeAll() {
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& server : servers_) server->wake->raise();
    }

    std::size_t Running() {
        std::lock_guard<std::mutex> lock(lock_);
        std::size_t running = 0;
        for (const auto& server : servers_) {
            if (!server->finished.load()) ++running;
        }
        return running;
    }

private:
    // Threads that ended on their own are joined when the next one starts.
    void ReapFinished() {
        for (auto it = servers_.begin(); it != servers_.end();) {
            if ((*it)->finished.load()) {
                if ((*it)->thread.joinable()) (*it)->thread.join();
                it = servers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex lock_;
    std::vector<std::unique_ptr<ServerThread>> servers_;
};

ServerControl& Servers() {
    static ServerControl control;
    return control;
}

}  // namespace

std::optional<FrameRecord> BuildServerGreeting(std::string_view clockDigits) {
    FrameRecord payload;
    payload.append("1#");
    payload.append(clockDigits);
    payload.append("#050#");
    return BuildFrame(payload, kCommandGreeting, kSubCommandNone);
}

bool StartCardServer(int port) { return Servers().Start(port); }

void StopCardServers() { Servers().StopAll(); }

std::size_t RunningCardServers() { return Servers().Running(); }

void WakeCardServers() { Servers().WakeAll(); }

std::uint64_t CardServerWakeUpsForTest() { return wakeUps.load(); }

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL OpenServer(int port) {
    return Guarded(1, [&] {
        SetServerPort(port);
        return StartCardServer(port) ? 0 : 1;
    });
}

TAVEX_API int TAVEX_CALL CloseServer(void) {
    return Guarded(0, [] {
        StopCardServers();
        return 0;
    });
}
