#include "transport/card_server.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/date_time.h"
#include "core/export_guard.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "protocol/standard_frame.h"
#include "tavex.h"
#include "transport/card_registry.h"

namespace tavex {
namespace {

class ScopedSocket {
public:
    explicit ScopedSocket(platform::SocketHandle socket) : socket_(socket) {}
    ~ScopedSocket() {
        if (socket_ != platform::kInvalidSocket) platform::close_socket(socket_);
    }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    platform::SocketHandle get() const { return socket_; }
    platform::SocketHandle release() {
        const auto socket = socket_;
        socket_ = platform::kInvalidSocket;
        return socket;
    }

private:
    platform::SocketHandle socket_;
};

// Greets a newly accepted card and registers its connection.
void WelcomeCard(ScopedSocket& connection, const std::string& ip) {
    // Registered connections must not block: a send to the card only picks up what the
    // card has already answered.
    platform::set_nonblocking(connection.get());

    if (const auto greeting = BuildServerGreeting(FormatClockText(ClockForm::Long))) {
        platform::send_bytes(connection.get(), greeting->begin(), greeting->size(),
                             SendTimeOut());
    }
    // The card's answer to the greeting is read and ignored here, so the first send over
    // this connection does not take it for the reply to its own command.
    std::uint8_t answer[kGreetingAnswerBuffer];
    platform::receive_bytes(connection.get(), answer, sizeof answer, ReceiveTimeOut());

    if (CardRegistry::Instance().Register(connection.get(), ip)) connection.release();
}

void Serve(std::uint16_t port, const std::atomic<bool>& stop) {
    platform::SocketLibrary socketLibrary;
    if (!socketLibrary.started()) return;

    ScopedSocket listener(platform::open_tcp_socket());
    if (listener.get() == platform::kInvalidSocket) return;
    // Lets a server opened again on the same port bind while old card connections linger
    // in TIME_WAIT; a port some socket still listens on stays refused.
    platform::set_reuse_address(listener.get());
    if (!platform::set_nonblocking(listener.get())) return;
    if (!platform::bind_socket(listener.get(), platform::Ipv4Endpoint{0, port})) return;
    if (!platform::listen_socket(listener.get(), kServerBacklog)) return;

    CardRegistry::Instance().Clear();

    while (!stop.load()) {
        const auto started = platform::monotonic_ms();
        auto accepted = platform::accept_connection(listener.get(), kAcceptPollMs);
        if (!accepted) {
            // An accept that fails at once (out of descriptors, say) must not turn the
            // loop into a busy spin.
            if (platform::monotonic_ms() - started < kAcceptPollMs / 2) {
                platform::sleep_ms(kAcceptPollMs);
            }
            continue;
        }
        ScopedSocket connection(accepted->socket);
        WelcomeCard(connection, platform::format_ipv4(accepted->peer.address));
    }
}

struct ServerThread {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

void RunServer(std::uint16_t port, ServerThread* self) {
    try {
        Serve(port, self->stop);
    } catch (...) {
        // Nothing may leave the thread; the server just ends.
    }
    self->finished.store(true);
}

class ServerControl {
public:
    ~ServerControl() {
        // Library unload: the threads must not outlive the code they run.
        GuardedVoid([this] { StopAll(); });
    }

    void Start(int port) {
        std::lock_guard<std::mutex> lock(lock_);
        ReapFinished();
        auto server = std::make_unique<ServerThread>();
        server->thread = std::thread(RunServer, static_cast<std::uint16_t>(port & 0xFFFF),
                                     server.get());
        servers_.push_back(std::move(server));
    }

    void StopAll() {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto& server : servers_) server->stop.store(true);
        for (auto& server : servers_) {
            if (server->thread.joinable()) server->thread.join();
        }
        servers_.clear();
        CardRegistry::Instance().Clear();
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
    // Threads that ended on their own (port in use) are joined when the next one starts.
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
    return BuildFrame(payload, kGreetingCommand, 0);
}

void StartCardServer(int port) { Servers().Start(port); }

void StopCardServers() { Servers().StopAll(); }

std::size_t RunningCardServers() { return Servers().Running(); }

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL OpenServer(int port) {
    return Guarded(0, [&] {
        SetServerPort(port);
        StartCardServer(port);
        return 0;
    });
}

TAVEX_API int TAVEX_CALL CloseServer(void) {
    return Guarded(0, [] {
        StopCardServers();
        return 0;
    });
}
