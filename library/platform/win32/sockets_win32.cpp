// SPDX-License-Identifier: Apache-2.0
#include <climits>
#include <cstdio>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/win32/win32_headers.h"

namespace tavex::platform {
namespace {

// Limits both discard_queued_datagrams and WakeSignal::clear, so neither can loop for as long as
// new datagrams keep arriving.
constexpr int kMaxDiscardedDatagrams = 256;

// SocketHandle is signed with -1 for "none"; SOCKET is unsigned with INVALID_SOCKET (~0).
SOCKET to_socket(SocketHandle handle) {
    return handle == kInvalidSocket ? INVALID_SOCKET : static_cast<SOCKET>(handle);
}

SocketHandle to_handle(SOCKET socket) {
    return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(socket);
}

// FIONBIO sets the mode but cannot read it back, so whoever changes it has to remember the earlier
// one.
bool set_blocking_mode(SOCKET socket, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(socket, FIONBIO, &mode) == 0;
}

sockaddr_in to_sockaddr(Ipv4Endpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

Ipv4Endpoint from_sockaddr(const sockaddr_in& address) {
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Winsock sockets are inheritable by default. A child process with a copy would keep the
// connection or port open after this process has closed its own handle.
void keep_from_children(SOCKET socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

std::int64_t deadline_after(int timeoutMs) { return monotonic_ms() + (timeoutMs > 0 ? timeoutMs : 0); }

// Never negative, and cut to INT_MAX so that a distant deadline cannot overflow the int.
int time_left(std::int64_t deadline) {
    std::int64_t left = deadline - monotonic_ms();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

enum class Wait { Ready, TimedOut, Failed };

// select() rather than WSAPoll: WSAPoll misses failed connects on many Windows versions,
// while select reports them in the exception set.
Wait wait_for(SOCKET socket, bool forWriting, std::int64_t deadline) {
    for (;;) {
        // select() overwrites the sets with its result, so they are built afresh on each pass.
        fd_set readable;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        if (forWriting) {
            FD_SET(socket, &writable);
            // A failed connect shows up in the exception set and not as writable. It therefore
            // also counts as Ready, and connect_socket reads SO_ERROR to tell the two apart.
            FD_SET(socket, &failed);
        } else {
            FD_SET(socket, &readable);
        }
        int left = time_left(deadline);
        // 2500 ms becomes 2 s and 500000 us.
        timeval wait{left / 1000, (left % 1000) * 1000};
        int ready = select(0, &readable, &writable, &failed, &wait);
        if (ready > 0) return Wait::Ready;
        if (ready == 0) {
            // select() may return a little before the deadline, or after a wait that was cut to
            // INT_MAX, so the clock decides whether time is really up.
            if (time_left(deadline) == 0) return Wait::TimedOut;
            continue;
        }
        if (WSAGetLastError() != WSAEINTR) return Wait::Failed;
    }
}

bool is_stream(SOCKET socket) {
    int type = 0;
    int size = sizeof type;
    return getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0 && type == SOCK_STREAM;
}

// Winsock takes lengths as int. A larger buffer is offered in part: a stream send goes on with the
// rest in its next pass, and a receive just uses less of the room.
int clamp_length(std::size_t length) {
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

Received receive_within(SOCKET socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs, bool datagram) {
    Received result;
    std::int64_t deadline = deadline_after(timeoutMs);
    char* bytes = reinterpret_cast<char*>(buffer);
    int room = clamp_length(capacity);
    for (;;) {
        Wait wait = wait_for(socket, false, deadline);
        if (wait == Wait::Failed) return result;
        if (wait == Wait::TimedOut) {
            result.status = ReceiveStatus::TimedOut;
            return result;
        }
        sockaddr_in sender{};
        int senderSize = sizeof sender;
        int got = datagram ? recvfrom(socket, bytes, room, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize)
                           : recv(socket, bytes, room, 0);
        int error = got == SOCKET_ERROR ? WSAGetLastError() : 0;
        // Winsock reports a datagram longer than the buffer as an error after filling it;
        // elsewhere it is simply cut, so treat both the same.
        if (datagram && error == WSAEMSGSIZE) {
            got = room;
            error = 0;
        }
        if (got > 0 || (got == 0 && (datagram || !is_stream(socket)))) {
            result.status = ReceiveStatus::Data;
            result.bytes = static_cast<std::size_t>(got);
            if (datagram) result.from = from_sockaddr(sender);
            return result;
        }
        if (got == 0) {
            result.status = ReceiveStatus::Closed;
            return result;
        }
        bool retry = error == WSAEWOULDBLOCK || error == WSAEINTR || (datagram && error == WSAECONNRESET);
        if (!retry) return result;
        if (time_left(deadline) == 0) {
            result.status = ReceiveStatus::TimedOut;
            return result;
        }
    }
}

}  // namespace

// started_ becomes true only after both checks pass, so the destructor calls WSACleanup exactly
// when a start-up is still held.
SocketLibrary::SocketLibrary() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    // WSAStartup can succeed with an older version than the one asked for. Such a start-up still
    // counts and has to be given back before leaving.
    if (LOBYTE(data.wVersion) != 2) {
        WSACleanup();
        return;
    }
    started_ = true;
}

SocketLibrary::~SocketLibrary() {
    if (started_) WSACleanup();
}

// Empties the object, so that a repeated reset closes nothing. The mode flag goes back to
// blocking, which is how Winsock creates a new socket.
void Socket::reset() {
    close_socket(handle_);
    handle_ = kInvalidSocket;
    nonBlocking_ = false;
}

Socket open_udp_socket() {
    SOCKET created = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (created == INVALID_SOCKET) return Socket();
    keep_from_children(created);
    // Without this, an ICMP "port unreachable" for an earlier datagram makes the next
    // recvfrom fail instead of waiting for the card's reply.
    BOOL reportReset = FALSE;
    DWORD unused = 0;
    WSAIoctl(created, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &unused, nullptr, nullptr);
    return Socket(to_handle(created));
}

Socket open_tcp_socket() {
    SOCKET created = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET) return Socket();
    keep_from_children(created);
    return Socket(to_handle(created));
}

void close_socket(SocketHandle socket) {
    if (socket != kInvalidSocket) closesocket(to_socket(socket));
}

void shutdown_socket(SocketHandle socket) {
    if (socket != kInvalidSocket) ::shutdown(to_socket(socket), SD_BOTH);
}

bool set_socket_timeouts(SocketHandle socket, int sendMs, int receiveMs) {
    DWORD send = sendMs > 0 ? static_cast<DWORD>(sendMs) : 0;
    DWORD receive = receiveMs > 0 ? static_cast<DWORD>(receiveMs) : 0;
    SOCKET s = to_socket(socket);
    bool sendSet = setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send), sizeof send) == 0;
    bool receiveSet =
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receive), sizeof receive) == 0;
    return sendSet && receiveSet;
}

bool set_socket_buffer_sizes(SocketHandle socket, int receiveBytes, int sendBytes) {
    SOCKET s = to_socket(socket);
    bool receiveSet =
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBytes), sizeof receiveBytes) == 0;
    bool sendSet =
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBytes), sizeof sendBytes) == 0;
    return receiveSet && sendSet;
}

// The flag is set only after the mode has changed. connect_socket and accept_connection trust it,
// so switching a raw handle to non-blocking by other means would mislead them.
bool set_nonblocking(Socket& socket) {
    if (!set_blocking_mode(to_socket(socket.get()), true)) return false;
    socket.nonBlocking_ = true;
    return true;
}

// Windows already lets a listener bind a port that old connections still linger on, and
// its SO_REUSEADDR would let another program take over a port we are using.
bool set_reuse_address(SocketHandle socket) { return socket != kInvalidSocket; }

bool bind_socket(SocketHandle socket, Ipv4Endpoint local) {
    sockaddr_in address = to_sockaddr(local);
    return ::bind(to_socket(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool listen_socket(SocketHandle socket, int backlog) { return ::listen(to_socket(socket), backlog) == 0; }

std::optional<Ipv4Endpoint> local_endpoint(SocketHandle socket) {
    sockaddr_in address{};
    int size = sizeof address;
    if (getsockname(to_socket(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return from_sockaddr(address);
}

ConnectOutcome connect_socket(const Socket& socket, Ipv4Endpoint remote, int timeoutMs) {
    SOCKET s = to_socket(socket.get());
    bool wasNonBlocking = socket.nonBlocking();
    if (!wasNonBlocking && !set_blocking_mode(s, true)) return ConnectOutcome::Failed;

    ConnectOutcome outcome = ConnectOutcome::Failed;
    sockaddr_in address = to_sockaddr(remote);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        outcome = ConnectOutcome::Connected;
    } else {
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
            Wait wait = wait_for(s, true, deadline_after(timeoutMs));
            if (wait == Wait::TimedOut) {
                error = WSAETIMEDOUT;
            } else if (wait == Wait::Failed) {
                error = WSAGetLastError();
            } else {
                int size = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
                    error = WSAGetLastError();
                }
            }
        }
        if (error == 0) {
            outcome = ConnectOutcome::Connected;
        } else if (error == WSAECONNREFUSED) {
            outcome = ConnectOutcome::Refused;
        } else if (error == WSAETIMEDOUT) {
            outcome = ConnectOutcome::TimedOut;
        }
    }

    if (!wasNonBlocking) set_blocking_mode(s, false);
    return outcome;
}

bool send_bytes(SocketHandle socket, const std::uint8_t* data, std::size_t length, int timeoutMs) {
    SOCKET s = to_socket(socket);
    std::int64_t deadline = deadline_after(timeoutMs);
    std::size_t sent = 0;
    while (sent < length) {
        if (wait_for(s, true, deadline) != Wait::Ready) return false;
        int done = ::send(s, reinterpret_cast<const char*>(data + sent), clamp_length(length - sent), 0);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
            continue;
        }
        int error = done == SOCKET_ERROR ? WSAGetLastError() : 0;
        if (error != WSAEWOULDBLOCK && error != WSAEINTR) return false;
        if (time_left(deadline) == 0) return false;
    }
    return true;
}

bool send_datagram(SocketHandle socket, const std::uint8_t* data, std::size_t length, Ipv4Endpoint remote) {
    if (length > static_cast<std::size_t>(INT_MAX)) return false;
    sockaddr_in address = to_sockaddr(remote);
    int done = ::sendto(to_socket(socket), reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                        reinterpret_cast<sockaddr*>(&address), sizeof address);
    return done != SOCKET_ERROR && static_cast<std::size_t>(done) == length;
}

std::size_t discard_queued_datagrams(SocketHandle socket) {
    SOCKET s = to_socket(socket);
    std::size_t discarded = 0;
    char scratch[1];
    for (int i = 0; i < kMaxDiscardedDatagrams; ++i) {
        // The socket may block: only read what select says is there.
        if (wait_for(s, false, monotonic_ms()) != Wait::Ready) break;
        int got = recv(s, scratch, sizeof scratch, 0);
        int error = got == SOCKET_ERROR ? WSAGetLastError() : 0;
        // A datagram longer than the buffer is reported so, and gone all the same.
        if (got >= 0 || error == WSAEMSGSIZE) {
            ++discarded;
            continue;
        }
        // These errors are used up by the failed call, so a datagram may still be queued behind
        // them. They take one of the passes but do not add to the count.
        if (error == WSAECONNRESET || error == WSAEINTR) continue;
        break;
    }
    return discarded;
}

Received receive_bytes(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    return receive_within(to_socket(socket), buffer, capacity, timeoutMs, false);
}

Received receive_datagram(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    return receive_within(to_socket(socket), buffer, capacity, timeoutMs, true);
}

// nullopt covers both an expired deadline and a failed listener. A blocking listener waits before
// each accept; a non-blocking one tries first and waits only when nothing was pending.
std::optional<Accepted> accept_connection(const Socket& listener, int timeoutMs) {
    SOCKET s = to_socket(listener.get());
    std::int64_t deadline = deadline_after(timeoutMs);
    for (;;) {
        // A blocking listener must not block here beyond the deadline.
        if (!listener.nonBlocking() && wait_for(s, false, deadline) != Wait::Ready) return std::nullopt;
        sockaddr_in peer{};
        int size = sizeof peer;
        SOCKET accepted = ::accept(s, reinterpret_cast<sockaddr*>(&peer), &size);
        if (accepted != INVALID_SOCKET) {
            keep_from_children(accepted);
            Accepted result{Socket(to_handle(accepted)), from_sockaddr(peer)};
            // Winsock gives the new socket the listener's blocking mode.
            if (listener.nonBlocking()) set_nonblocking(result.socket);
            return result;
        }
        // A client that gave up between select and accept is no reason to stop waiting.
        int error = WSAGetLastError();
        bool transient = error == WSAEWOULDBLOCK || error == WSAECONNRESET || error == WSAEINTR;
        if (!transient || time_left(deadline) == 0) return std::nullopt;
        if (listener.nonBlocking() && wait_for(s, false, deadline) != Wait::Ready) return std::nullopt;
    }
}

// ---------------------------------------------------------------- watched sockets

// WSAPoll over an array kept between waits. WSAPoll cannot watch for a hang-up alone, so
// such a socket is watched for reading and dropped from the array once reported.
struct WatchedSockets::State {
    // entries, tokens and once run in parallel: position i in each belongs to the same socket, and
    // index maps a socket to that position. Every change has to keep all four in step.
    std::vector<WSAPOLLFD> entries;
    std::vector<std::uint64_t> tokens;
    std::vector<bool> once;
    std::unordered_map<SOCKET, std::size_t> index;

    // Removes without shifting by moving the last entry into the gap. From A, B, C, removing A
    // leaves C, B, and index then gives 0 for C. Positions therefore change, and the order of the
    // entries is not kept. An unknown socket is ignored.
    void remove(SOCKET socket) {
        const auto found = index.find(socket);
        if (found == index.end()) return;
        const std::size_t at = found->second;
        const std::size_t last = entries.size() - 1;
        if (at != last) {
            entries[at] = entries[last];
            tokens[at] = tokens[last];
            once[at] = once[last];
            // Must follow the move, as it uses the fd now stored at this position. The key already
            // exists, so the map does not rehash and found stays valid for the erase below.
            index[entries[at].fd] = at;
        }
        entries.pop_back();
        tokens.pop_back();
        once.pop_back();
        index.erase(found);
    }
};

WatchedSockets::WatchedSockets() : state_(std::make_unique<State>()) {}
WatchedSockets::~WatchedSockets() = default;
bool WatchedSockets::valid() const { return true; }

// A socket already in the array gets the new token and interest in place, so it is not polled or
// reported twice. A HangUp socket that was reported and dropped has to be watched again to be seen
// again.
bool WatchedSockets::watch(SocketHandle socket, Interest interest, std::uint64_t token) {
    const SOCKET s = to_socket(socket);
    const bool once = interest == Interest::HangUp;
    const auto found = state_->index.find(s);
    if (found != state_->index.end()) {
        state_->tokens[found->second] = token;
        state_->once[found->second] = once;
        return true;
    }
    // Both interests poll for the same event; once alone tells them apart, by making wait() drop
    // the entry after its first report.
    state_->entries.push_back(WSAPOLLFD{s, POLLRDNORM, 0});
    state_->tokens.push_back(token);
    state_->once.push_back(once);
    state_->index[s] = state_->entries.size() - 1;
    return true;
}

void WatchedSockets::forget(SocketHandle socket) { state_->remove(to_socket(socket)); }

void WatchedSockets::wait(std::vector<Event>& events, int timeoutMs) {
    events.clear();
    State& state = *state_;
    // WSAPoll rejects an empty array at once, so sleeping is what keeps the timeout meaningful and
    // stops a caller's loop from spinning.
    if (state.entries.empty()) {
        Sleep(timeoutMs == kWaitWithoutLimit ? INFINITE : static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0));
        return;
    }
    // WSAPoll waits without limit on a negative timeout, so other negative values are raised to 0
    // first.
    const int wait = timeoutMs == kWaitWithoutLimit ? -1 : (timeoutMs > 0 ? timeoutMs : 0);
    const int count = WSAPoll(state.entries.data(), static_cast<ULONG>(state.entries.size()), wait);
    if (count <= 0) return;
    // Removal waits until the scan is over, because remove() moves the last entry into the freed
    // position and the loop would pass over it.
    std::vector<SOCKET> reported;
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
        const SHORT revents = state.entries[i].revents;
        if (revents == 0) continue;
        // POLLNVAL marks a socket that is no longer valid, for example one closed without
        // forget(); it is reported as a hang-up.
        events.push_back(Event{state.tokens[i], (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0});
        if (state.once[i]) reported.push_back(state.entries[i].fd);
    }
    for (const SOCKET socket : reported) state.remove(socket);
}

// A datagram socket on loopback connected to itself: WSAPoll watches sockets only.
WakeSignal::WakeSignal() {
    // Winsock counts start-ups, so this one works with or without a SocketLibrary and is matched
    // by one WSACleanup on each way out.
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET created = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (created == INVALID_SOCKET) {
        WSACleanup();
        return;
    }
    keep_from_children(created);
    // Port 0 lets the system choose a free port. INADDR_LOOPBACK is in host order, as Ipv4Endpoint
    // expects.
    sockaddr_in address = to_sockaddr(Ipv4Endpoint{INADDR_LOOPBACK, 0});
    int size = sizeof address;
    // The order matters: bind fixes the port, getsockname writes it into address, and connect then
    // aims the socket at itself. Being connected, it accepts datagrams only from its own address.
    // Non-blocking mode keeps raise() and clear() from waiting.
    if (::bind(created, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(created, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::connect(created, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !set_blocking_mode(created, true)) {
        closesocket(created);
        WSACleanup();
        return;
    }
    // Stored only after every step has worked, so a handle that is set also means that a start-up
    // is held.
    handle_ = to_handle(created);
}

WakeSignal::~WakeSignal() {
    // A constructor that failed has already given back its start-up, so nothing may be released
    // here.
    if (!valid()) return;
    closesocket(to_socket(handle_));
    WSACleanup();
}

void WakeSignal::raise() {
    if (!valid()) return;
    // A full queue is still readable: a failed send loses nothing.
    const char one = 1;
    ::send(to_socket(handle_), &one, 1, 0);
}

// Each raise() queued a datagram of its own, so they are read until the queue is empty, which the
// non-blocking socket reports as an error. With more than 256 queued, the signal stays readable
// and is cleared further by the next call.
void WakeSignal::clear() {
    if (!valid()) return;
    char scratch[16];
    for (int i = 0; i < kMaxDiscardedDatagrams; ++i) {
        if (::recv(to_socket(handle_), scratch, sizeof scratch, 0) == SOCKET_ERROR &&
            WSAGetLastError() != WSAEMSGSIZE) {
            break;
        }
    }
}

// Winsock has no per-process descriptor limit to run into.
SpareDescriptor::SpareDescriptor() = default;
SpareDescriptor::~SpareDescriptor() = default;
bool SpareDescriptor::turn_away_pending(const Socket&) { return false; }

}  // namespace tavex::platform
