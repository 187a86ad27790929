// SPDX-License-Identifier: Apache-2.0
#include "transport/card_server.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/export_guard.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "protocol/clock_text.h"
#include "protocol/command_catalogue.h"
#include "protocol/standard_frame.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "transport/greeting_answer.h"
#include "transport/ipv4_text.h"

namespace tavex {
namespace {

std::atomic<std::uint64_t> wakeUps{0};

constexpr std::uint64_t kListenerToken = 0;
constexpr std::uint64_t kWakeToken = 1;
// Connections are named across all servers, so a name also tells the order cards
// connected in.
std::atomic<std::uint64_t> nextConnectionToken{kWakeToken + 1};

// Reads of a greeting answer per wake-up, so a card that floods its connection cannot
// hold the others up.
constexpr int kGreetingReadsPerWake = 16;

// A card greeted and not yet registered: it is, once its whole answer has come or its
// time has run out.
struct GreetedCard {
    platform::Socket socket;
    std::uint32_t address = 0;
    GreetingAnswer answer;
};

// A moment the server must act at: a greeted card registered without its answer, or a
// card's connection looked at again.
struct Timer {
    std::int64_t when;
    std::uint64_t token;
    bool lookAgain;  // else the greeting's deadline
    bool operator>(const Timer& other) const { return when > other.when; }
};

// One server on one port, run by its own thread. Its cost per event does not depend on
// how many cards it holds: the watched set is kept between waits, registered cards are
// watched for their hang-up only (a card's answers belong to the exchanges), and each
// connection is found by its token.
class CardServer {
public:
    CardServer(platform::Socket listener, platform::WakeSignal& wake, const std::atomic<bool>& stop,
               std::atomic<bool>& sweep)
        : listener_(std::move(listener)), wake_(wake), stop_(stop), sweep_(sweep) {}

    void Run() {
        if (!watched_.valid() || !watched_.watch(listener_.get(), Interest::Readable, kListenerToken) ||
            !watched_.watch(wake_.handle(), Interest::Readable, kWakeToken)) {
            return;
        }
        std::vector<platform::WatchedSockets::Event> events;
        while (!stop_.load()) {
            watched_.wait(events, NextWait());
            wakeUps.fetch_add(1, std::memory_order_relaxed);
            for (const auto& event : events) {
                if (event.token == kListenerToken) {
                    AcceptPending();
                } else if (event.token == kWakeToken) {
                    wake_.clear();
                } else {
                    OnConnectionEvent(event);
                }
            }
            if (sweep_.exchange(false)) ForgetDroppedCards();
            RunDueTimers();
        }
    }

private:
    using Interest = platform::WatchedSockets::Interest;
    using Cards = std::unordered_map<std::uint64_t, std::shared_ptr<CardRecord>>;

    // A timer whose card was registered or went meanwhile must not wake the server.
    bool Stale(const Timer& timer) const {
        if (!timer.lookAgain) return greeted_.find(timer.token) == greeted_.end();
        const auto found = cards_.find(timer.token);
        return found == cards_.end() || !found->second->Active;
    }

    int NextWait() {
        while (!timers_.empty() && Stale(timers_.front())) PopTimer();
        if (timers_.empty()) return platform::kWaitWithoutLimit;
        const std::int64_t left = timers_.front().when - platform::monotonic_ms();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
    }

    void PushTimer(const Timer& timer) {
        timers_.push_back(timer);
        std::push_heap(timers_.begin(), timers_.end(), std::greater<>());
    }

    // The heap is given back once empty: a fleet arriving at once leaves one timer per card.
    void PopTimer() {
        std::pop_heap(timers_.begin(), timers_.end(), std::greater<>());
        timers_.pop_back();
        if (timers_.empty()) std::vector<Timer>().swap(timers_);
    }

    // Every pending connection is taken now: when a fleet reconnects at once, the backlog
    // must empty as fast as cards arrive.
    void AcceptPending() {
        for (bool first = true;; first = false) {
            auto accepted = platform::accept_connection(listener_, 0);
            if (!accepted) {
                // Readable, yet nothing to take: out of descriptors, say. The card is turned
                // away (it dials its backup host) rather than left waiting in the backlog
                // while the cards already held go on being served; the listener stays
                // readable, so without a card to turn away the loop would spin.
                if (first && !spare_.turn_away_pending(listener_)) platform::sleep_ms(kAcceptRetryPauseMs);
                return;
            }
            Greet(std::move(*accepted));
        }
    }

    // Sends the greeting to a newly accepted card. Nothing here waits: the card's answer
    // comes as events.
    void Greet(platform::Accepted accepted) {
        if (!accepted.socket.nonBlocking() && !platform::set_nonblocking(accepted.socket)) return;
        if (const auto greeting = BuildServerGreeting(FormatClockText(ClockForm::Long))) {
            // A fresh connection always has room for 42 bytes.
            platform::send_bytes(accepted.socket.get(), greeting->begin(), greeting->size(), 0);
        }
        const std::uint64_t token = nextConnectionToken.fetch_add(1);
        if (!watched_.watch(accepted.socket.get(), Interest::Readable, token)) return;
        PushTimer(Timer{platform::monotonic_ms() + ReceiveTimeOut(), token, false});
        auto& card = greeted_[token];
        card.socket = std::move(accepted.socket);
        card.address = accepted.peer.address;
    }

    void OnConnectionEvent(const platform::WatchedSockets::Event& event) {
        if (const auto greeted = greeted_.find(event.token); greeted != greeted_.end()) {
            OnGreetingAnswer(greeted);
            return;
        }
        const auto card = cards_.find(event.token);
        if (card == cards_.end()) return;  // already gone
        if (event.hungUp) {
            Drop(card);
        } else {
            LookAtCard(card);
        }
    }

    // Reads what the card sent towards its answer: registered once the answer is whole
    // (whatever it says is not examined), dropped if it hung up before.
    void OnGreetingAnswer(std::unordered_map<std::uint64_t, GreetedCard>::iterator found) {
        GreetedCard& card = found->second;
        std::uint8_t bytes[16384];
        for (int read = 0; read < kGreetingReadsPerWake; ++read) {
            const auto received = platform::receive_bytes(card.socket.get(), bytes, sizeof bytes, 0);
            if (received.status == platform::ReceiveStatus::TimedOut) return;
            if (received.status != platform::ReceiveStatus::Data) {
                watched_.forget(card.socket.get());
                greeted_.erase(found);  // gone before it was registered: closed here
                return;
            }
            if (card.answer.Take({bytes, received.bytes}) != GreetingAnswer::State::Waiting) {
                Register(found);
                return;
            }
        }
    }

    void Register(std::unordered_map<std::uint64_t, GreetedCard>::iterator found) {
        const std::uint64_t token = found->first;
        GreetedCard card = std::move(found->second);
        greeted_.erase(found);
        // Watched for its hang-up before it is registered: from then on another thread may
        // close it.
        if (!watched_.watch(card.socket.get(), Interest::HangUp, token)) return;
        const auto started = card.answer.state() == GreetingAnswer::State::Waiting ? card.answer.Started()
                                                                                   : std::span<const std::uint8_t>();
        auto registration = CardRegistry::Instance().Register(std::move(card.socket), card.address, token, started);
        if (registration.replaced) StopWatching(*registration.replaced);
        cards_.emplace(token, std::move(registration.record));
    }

    // A registered card sent bytes while nobody asked (Windows reports them with no
    // hang-up): read away when no exchange is under way, else looked at again later.
    void LookAtCard(Cards::iterator found) {
        CardRecord& record = *found->second;
        std::unique_lock<std::mutex> exchange(record.exchangeLock, std::try_to_lock);
        if (!exchange.owns_lock()) {
            PushTimer(Timer{platform::monotonic_ms() + kLookAgainAfterExchangeMs, found->first, true});
            return;
        }
        if (record.Active && record.Socket.valid() && StillConnected(record.Socket.get())) {
            watched_.watch(record.Socket.get(), Interest::HangUp, found->first);
            return;
        }
        exchange.unlock();
        Drop(found);
    }

    // Reads away what a card sent; false when it hung up.
    static bool StillConnected(platform::SocketHandle socket) {
        std::uint8_t scratch[kGreetingAnswerBuffer];
        for (int i = 0; i < 64; ++i) {
            const auto received = platform::receive_bytes(socket, scratch, sizeof scratch, 0);
            if (received.status == platform::ReceiveStatus::TimedOut) return true;
            if (received.status != platform::ReceiveStatus::Data) return false;
        }
        return true;
    }

    // The card hung up: dropped at once, so its descriptor does not linger until it
    // reconnects.
    void Drop(Cards::iterator found) {
        const std::shared_ptr<CardRecord> record = std::move(found->second);
        cards_.erase(found);
        StopWatching(*record);
        DropCard(*record);
        CardRegistry::Instance().Forget(record);
    }

    void StopWatching(CardRecord& record) {
        cards_.erase(record.Token);
        std::lock_guard<BriefLock> socket(record.socketLock);
        if (record.Socket.valid()) watched_.forget(record.Socket.get());
    }

    // Records dropped by another thread (the registry emptied for a new server).
    void ForgetDroppedCards() {
        for (auto it = cards_.begin(); it != cards_.end();) {
            CardRecord& record = *it->second;
            if (!record.Active) {
                {
                    std::lock_guard<BriefLock> socket(record.socketLock);
                    if (record.Socket.valid()) watched_.forget(record.Socket.get());
                }
                it = cards_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void RunDueTimers() {
        const std::int64_t now = platform::monotonic_ms();
        while (!timers_.empty() && timers_.front().when <= now) {
            const Timer timer = timers_.front();
            PopTimer();
            if (Stale(timer)) continue;
            if (timer.lookAgain) {
                LookAtCard(cards_.find(timer.token));
            } else {
                Register(greeted_.find(timer.token));  // no whole answer in time: registered all the same
            }
        }
    }

    platform::Socket listener_;
    platform::SpareDescriptor spare_;
    platform::WakeSignal& wake_;
    const std::atomic<bool>& stop_;
    std::atomic<bool>& sweep_;
    platform::WatchedSockets watched_;
    std::unordered_map<std::uint64_t, GreetedCard> greeted_;
    Cards cards_;
    std::vector<Timer> timers_;  // a min-heap on `when`
};

struct ServerThread {
    std::unique_ptr<platform::SocketLibrary> socketLibrary;
    std::unique_ptr<platform::WakeSignal> wake;
    platform::Socket listener;  // handed to the thread
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> sweep{false};  // the registry was emptied under the server
    std::atomic<bool> finished{false};
    std::thread thread;
};

void RunServer(ServerThread* self) {
    try {
        CardServer(std::move(self->listener), *self->wake, self->stop, self->sweep).Run();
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
        GuardedVoid([this] { StopAll(false); });
    }

    // The port is bound and listened on before this returns, so the host learns of a
    // port it cannot have.
    ServerStart Start(int port) {
        const auto low16 = static_cast<std::uint16_t>(port & 0xFFFF);
        if (Serving(low16)) return ServerStart::AlreadyServing;
        auto server = std::make_unique<ServerThread>();
        server->port = low16;
        server->socketLibrary = std::make_unique<platform::SocketLibrary>();
        if (!server->socketLibrary->started()) return ServerStart::Failed;
        server->wake = std::make_unique<platform::WakeSignal>();
        if (!server->wake->valid()) return ServerStart::Failed;
        platform::Socket listener = platform::open_tcp_socket();
        if (!listener.valid()) return ServerStart::Failed;
        // Lets a server opened again on the same port bind while old card connections
        // linger in TIME_WAIT; a port some socket still listens on stays refused.
        platform::set_reuse_address(listener.get());
        if (!platform::set_nonblocking(listener)) return ServerStart::Failed;
        // A small backlog loses cards when a fleet reconnects at once: the card's last
        // handshake packet is dropped and it waits for a greeting that never comes.
        if (!platform::bind_socket(listener.get(), platform::Ipv4Endpoint{0, low16}) ||
            !platform::listen_socket(listener.get(), platform::kLargestBacklog)) {
            return ServerStart::Failed;
        }
        CardRegistry::Instance().Clear();

        std::lock_guard<std::mutex> lock(lock_);
        ReapFinished();
        // The servers already running hold connections of records just dropped.
        for (const auto& running : servers_) {
            running->sweep.store(true);
            running->wake->raise();
        }
        platform::keep_library_loaded();
        server->listener = std::move(listener);
        server->thread = std::thread(RunServer, server.get());
        servers_.push_back(std::move(server));
        return ServerStart::Started;
    }

    void StopAll(bool onEveryCore) {
        // Joined outside the lock: Start and Running must not wait for a thread to end.
        std::vector<std::unique_ptr<ServerThread>> stopping;
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping.swap(servers_);
        }
        // The cards go first, while the servers still wait: each closed connection leaves
        // their watched sets on the core that closed it, instead of all of them on the
        // server's thread when it ends.
        CardRegistry::Instance().Clear(onEveryCore);
        for (auto& server : stopping) {
            server->stop.store(true);
            server->wake->raise();
        }
        for (auto& server : stopping) {
            if (server->thread.joinable()) server->thread.join();
        }
        // Cards a server registered meanwhile.
        CardRegistry::Instance().Clear();
    }

    // Closes one card's connection and forgets it; the servers forget it too.
    bool DropOneCard(std::string_view ip) {
        const auto record = CardRegistry::Instance().FindCard(ip);
        if (!record) return false;
        CardRegistry::Instance().Forget(record);
        DropCard(*record);
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& running : servers_) {
            running->sweep.store(true);
            running->wake->raise();
        }
        return true;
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
    bool Serving(std::uint16_t port) {
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& server : servers_) {
            if (server->port == port && !server->finished.load()) return true;
        }
        return false;
    }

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

ServerStart StartCardServer(int port) { return Servers().Start(port); }

void StopCardServers() { Servers().StopAll(true); }

bool DropRegisteredCard(std::string_view ip) { return Servers().DropOneCard(ip); }

std::size_t RunningCardServers() { return Servers().Running(); }

std::uint64_t CardServerWakeUpsForTest() { return wakeUps.load(); }

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL OpenServer(int port) {
    return Guarded(1, [&] {
        SetServerPort(port);
        return StartCardServer(port) == ServerStart::Failed ? 1 : 0;
    });
}

TAVEX_API int TAVEX_CALL CloseServer(void) {
    return Guarded(0, [] {
        StopCardServers();
        return 0;
    });
}

TAVEX_API int TAVEX_CALL GetServerCards(char* buffer, int size) {
    constexpr int kNoList = INT_MIN;  // memory ran out
    const int result = Guarded(kNoList, [&] {
        const std::vector<std::string> cards = CardRegistry::Instance().Addresses();
        std::string list;
        for (const std::string& ip : cards) {
            if (!list.empty()) list += ',';
            list += ip;
        }
        if (list.size() >= static_cast<std::size_t>(INT_MAX)) return 0;
        const int needed = static_cast<int>(list.size()) + 1;
        if (buffer == nullptr || size < needed) return -needed;
        std::memcpy(buffer, list.c_str(), list.size() + 1);
        return static_cast<int>(cards.size());
    });
    if (result != kNoList) return result;
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
}

TAVEX_API int TAVEX_CALL DropServerCard(const char* ip) {
    return Guarded(1, [&] { return ip != nullptr && DropRegisteredCard(ip) ? 0 : 1; });
}

TAVEX_API int TAVEX_CALL WaitServerCardsChange(int seen, int timeoutMs) {
    constexpr int kLongestWaitMs = 60000;
    return Guarded(
        seen, [&] { return CardRegistry::Instance().WaitForChange(seen, std::clamp(timeoutMs, 0, kLongestWaitMs)); });
}
