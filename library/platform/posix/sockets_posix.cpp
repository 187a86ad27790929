// SPDX-License-Identifier: Apache-2.0
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/poll_wait.h"

namespace tavex::platform {
namespace {

// Bounds the drain in discard_queued_datagrams, so a sender that refills the queue as fast as it
// is emptied cannot hold the caller there.
constexpr int kMaxDiscardedDatagrams = 256;

int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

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

// A failed call gives a Socket holding kInvalidSocket, so callers test the object rather than
// errno. SOCK_CLOEXEC acts at creation, leaving no moment in which a fork and exec elsewhere could
// inherit the descriptor.
Socket open_socket(int type) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return Socket(fd < 0 ? kInvalidSocket : static_cast<SocketHandle>(fd));
}

// Splits milliseconds so that the microsecond part stays below one second: 1500 becomes 1 s and
// 500000 us. Negative input counts as 0.
timeval to_timeval(int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    return timeval{milliseconds / 1000, static_cast<suseconds_t>(milliseconds % 1000) * 1000};
}

// A failed query counts as "not a stream".
bool is_stream(int fd) {
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

bool is_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// One recv / recvfrom once the socket is readable, within the deadline.
Received receive_within(int fd, std::uint8_t* buffer, std::size_t capacity, int timeoutMs, bool datagram) {
    Received result;
    std::int64_t deadline = deadline_after(timeoutMs);
    for (;;) {
        int events = wait_for(fd, POLLIN, deadline);
        if (events < 0) return result;
        if (events == 0) {
            result.status = ReceiveStatus::TimedOut;
            return result;
        }
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_DONTWAIT: readiness can be stale, and the deadline must hold on blocking sockets.
        ssize_t got =
            datagram ? recvfrom(fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &senderSize)
                     : recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (got > 0 || (got == 0 && (datagram || !is_stream(fd)))) {
            result.status = ReceiveStatus::Data;
            result.bytes = static_cast<std::size_t>(got);
            if (datagram && senderSize >= sizeof sender) result.from = from_sockaddr(sender);
            return result;
        }
        if (got == 0) {
            result.status = ReceiveStatus::Closed;
            return result;
        }
        // An ICMP error queued on a UDP socket says nothing about the next datagram.
        if (errno == EINTR || is_would_block(errno) || (datagram && errno == ECONNREFUSED)) {
            if (time_left(deadline) == 0) {
                result.status = ReceiveStatus::TimedOut;
                return result;
            }
            continue;
        }
        return result;
    }
}

}  // namespace

// POSIX sockets need no library start-up, so this succeeds at once and the destructor has nothing
// to undo.
SocketLibrary::SocketLibrary() : started_(true) {}
SocketLibrary::~SocketLibrary() = default;

// Leaves the object empty, so a second reset closes nothing. The mode flag is cleared too because
// it described the descriptor that is now gone.
void Socket::reset() {
    close_socket(handle_);
    handle_ = kInvalidSocket;
    nonBlocking_ = false;
}

Socket open_udp_socket() { return open_socket(SOCK_DGRAM); }
Socket open_tcp_socket() { return open_socket(SOCK_STREAM); }

void close_socket(SocketHandle socket) {
    if (socket != kInvalidSocket) ::close(fd_of(socket));
}

// Ends both directions but keeps the descriptor allocated, so its number cannot be reused while
// another thread still works with it. close_socket is still needed afterwards.
void shutdown_socket(SocketHandle socket) {
    if (socket != kInvalidSocket) ::shutdown(fd_of(socket), SHUT_RDWR);
}

bool set_socket_timeouts(SocketHandle socket, int sendMs, int receiveMs) {
    timeval send = to_timeval(sendMs);
    timeval receive = to_timeval(receiveMs);
    bool sendSet = setsockopt(fd_of(socket), SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0;
    bool receiveSet = setsockopt(fd_of(socket), SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
    return sendSet && receiveSet;
}

bool set_socket_buffer_sizes(SocketHandle socket, int receiveBytes, int sendBytes) {
    bool receiveSet = setsockopt(fd_of(socket), SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes) == 0;
    bool sendSet = setsockopt(fd_of(socket), SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes) == 0;
    return receiveSet && sendSet;
}

// The present flags are read first and O_NONBLOCK is added to them, since F_SETFL replaces the
// whole set. nonBlocking_ changes only after the kernel has accepted the mode, which keeps the two
// in step.
bool set_nonblocking(Socket& socket) {
    int flags = fcntl(fd_of(socket.get()), F_GETFL);
    if (flags < 0 || fcntl(fd_of(socket.get()), F_SETFL, flags | O_NONBLOCK) != 0) return false;
    socket.nonBlocking_ = true;
    return true;
}

bool set_reuse_address(SocketHandle socket) {
    int on = 1;
    return setsockopt(fd_of(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool bind_socket(SocketHandle socket, Ipv4Endpoint local) {
    sockaddr_in address = to_sockaddr(local);
    return ::bind(fd_of(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool listen_socket(SocketHandle socket, int backlog) { return ::listen(fd_of(socket), backlog) == 0; }

// After a bind to port 0 this is how the port picked by the system is found. A socket of another
// address family gives nullopt, as its address could not be read as a sockaddr_in.
std::optional<Ipv4Endpoint> local_endpoint(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return from_sockaddr(address);
}

// Makes the socket non-blocking for the length of the call, since a blocking connect would follow
// the kernel's own time limit instead of timeoutMs. The earlier mode is put back at the end.
ConnectOutcome connect_socket(const Socket& socket, Ipv4Endpoint remote, int timeoutMs) {
    int fd = fd_of(socket.get());
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return ConnectOutcome::Failed;
    if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return ConnectOutcome::Failed;
    }

    ConnectOutcome outcome = ConnectOutcome::Failed;
    sockaddr_in address = to_sockaddr(remote);
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        outcome = ConnectOutcome::Connected;
    } else {
        error = errno;
        // An interrupted connect goes on in the background, like one in progress.
        if (error == EINPROGRESS || error == EINTR) {
            std::int64_t deadline = deadline_after(timeoutMs);
            // A connect in progress makes the socket writable when it ends, whether it succeeded
            // or failed; SO_ERROR below tells which.
            int events = wait_for(fd, POLLOUT, deadline);
            if (events == 0) {
                // Only the wait ends here. The kernel may go on with the attempt until the socket
                // is closed.
                error = ETIMEDOUT;
            } else if (events < 0) {
                error = errno;
            } else {
                socklen_t size = sizeof error;
                // On success the kernel writes 0 into error, replacing EINPROGRESS or EINTR, and
                // the test below then reads it as connected.
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            }
        }
        // A timeout found by the kernel and one found by the wait above both arrive as ETIMEDOUT.
        // Other errors, such as an unreachable network, keep the outcome Failed.
        if (error == 0) {
            outcome = ConnectOutcome::Connected;
        } else if (error == ECONNREFUSED) {
            outcome = ConnectOutcome::Refused;
        } else if (error == ETIMEDOUT) {
            outcome = ConnectOutcome::TimedOut;
        }
    }

    // Writes back the flags read at the start, and only if this call changed them; a socket that
    // came in non-blocking stays so.
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
    return outcome;
}

// True means the kernel has taken every byte, not that the peer has received them. After false,
// part of the data may already be on its way, and the caller is not told how much. A length of 0
// succeeds without touching the socket.
bool send_bytes(SocketHandle socket, const std::uint8_t* data, std::size_t length, int timeoutMs) {
    int fd = fd_of(socket);
    std::int64_t deadline = deadline_after(timeoutMs);
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a card that hung up must cost a failed send, not the host process.
        ssize_t done = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done > 0) {
            // With 10000 bytes to send and 6000 taken, the next pass starts at offset 6000 and
            // offers 4000.
            sent += static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        // done == 0 is tested first because errno has a meaning only after a negative result.
        if (done == 0 || !is_would_block(errno)) return false;
        if (time_left(deadline) == 0) return false;
        // A wait that times out is not treated as an error here: the loop makes one last send, and
        // the time_left check then ends it if the buffer is still full.
        if (wait_for(fd, POLLOUT, deadline) < 0) return false;
    }
    return true;
}

bool send_datagram(SocketHandle socket, const std::uint8_t* data, std::size_t length, Ipv4Endpoint remote) {
    sockaddr_in address = to_sockaddr(remote);
    for (;;) {
        ssize_t done =
            ::sendto(fd_of(socket), data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (done >= 0) return static_cast<std::size_t>(done) == length;
        if (errno != EINTR) return false;
    }
}

// Does not wait: an empty queue gives EAGAIN, which ends the loop. The result counts datagrams
// only, while passes spent on an interruption or a queued error still use up the limit.
std::size_t discard_queued_datagrams(SocketHandle socket) {
    std::size_t discarded = 0;
    std::uint8_t scratch[1];  // the rest of a longer datagram is dropped with it
    for (int i = 0; i < kMaxDiscardedDatagrams; ++i) {
        ssize_t got = ::recv(fd_of(socket), scratch, sizeof scratch, MSG_DONTWAIT);
        if (got >= 0) {
            ++discarded;
            continue;
        }
        // A queued ICMP error is consumed by the failed call; look again behind it.
        if (errno == EINTR || errno == ECONNREFUSED) continue;
        break;
    }
    return discarded;
}

Received receive_bytes(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    return receive_within(fd_of(socket), buffer, capacity, timeoutMs, false);
}

Received receive_datagram(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    return receive_within(fd_of(socket), buffer, capacity, timeoutMs, true);
}

std::optional<Accepted> accept_connection(const Socket& listener, int timeoutMs) {
    int fd = fd_of(listener.get());
    int listenerFlags = fcntl(fd, F_GETFL);
    if (listenerFlags < 0) return std::nullopt;
    // The new connection gets the listener's blocking mode, as Winsock does it.
    const bool nonBlocking = (listenerFlags & O_NONBLOCK) != 0;
    int acceptFlags = SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    std::int64_t deadline = deadline_after(timeoutMs);
    for (;;) {
        // A non-blocking listener's pending connection is taken without a poll first; a
        // blocking one must not block beyond the deadline.
        if (!nonBlocking && wait_for(fd, POLLIN, deadline) <= 0) return std::nullopt;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &size, acceptFlags);
        if (accepted >= 0) {
            Accepted result{Socket(static_cast<SocketHandle>(accepted)), from_sockaddr(peer)};
            if (nonBlocking) set_nonblocking(result.socket);
            return result;
        }
        // A client that gave up between poll and accept is no reason to stop waiting.
        bool transient = errno == EINTR || is_would_block(errno) || errno == ECONNABORTED || errno == EPROTO;
        if (!transient || time_left(deadline) == 0) return std::nullopt;
        if (nonBlocking && wait_for(fd, POLLIN, deadline) <= 0) return std::nullopt;
    }
}

SpareDescriptor::SpareDescriptor() : spare_(open("/dev/null", O_RDONLY | O_CLOEXEC)) {}

SpareDescriptor::~SpareDescriptor() {
    if (spare_ >= 0) close(spare_);
}

bool SpareDescriptor::turn_away_pending(const Socket& listener) {
    if (spare_ < 0) spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (spare_ < 0) return false;
    close(spare_);
    const int accepted = accept4(fd_of(listener.get()), nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0) close(accepted);
    // Another thread may have taken the number meanwhile: then the next shortage finds
    // no spare until one is free again.
    spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return accepted >= 0;
}

// ---------------------------------------------------------------- watched sockets

struct WatchedSockets::State {
    // Stays negative when epoll could not be created, which is what valid() tests.
    int epoll = -1;
    std::vector<epoll_event> ready;
};

namespace {

// Upper limit for one wait(). Sockets that are ready beyond it stay pending in the kernel and come
// with a later call.
constexpr std::size_t kEventsPerWait = 256;

std::uint32_t epoll_interest(WatchedSockets::Interest interest) {
    // EPOLLHUP and EPOLLERR are always reported.
    return interest == WatchedSockets::Interest::Readable ? EPOLLIN | EPOLLRDHUP : EPOLLRDHUP | EPOLLONESHOT;
}

}  // namespace

WatchedSockets::WatchedSockets() : state_(std::make_unique<State>()) {
    state_->epoll = epoll_create1(EPOLL_CLOEXEC);
    state_->ready.resize(kEventsPerWait);
}

WatchedSockets::~WatchedSockets() {
    if (state_->epoll >= 0) close(state_->epoll);
}

bool WatchedSockets::valid() const { return state_->epoll >= 0; }

// Registers, changes and re-arms with the same call. Modifying comes first, and only ENOENT,
// meaning the socket is not in the set yet, leads to adding it; other errors give false. The token
// comes back unchanged in the events.
bool WatchedSockets::watch(SocketHandle socket, Interest interest, std::uint64_t token) {
    epoll_event event{};
    event.events = epoll_interest(interest);
    event.data.u64 = token;
    if (epoll_ctl(state_->epoll, EPOLL_CTL_MOD, fd_of(socket), &event) == 0) return true;
    return errno == ENOENT && epoll_ctl(state_->epoll, EPOLL_CTL_ADD, fd_of(socket), &event) == 0;
}

void WatchedSockets::forget(SocketHandle socket) { epoll_ctl(state_->epoll, EPOLL_CTL_DEL, fd_of(socket), nullptr); }

// Clears the caller's list first, so a timeout or an error leaves it empty. After a signal the
// wait resumes with the time left, not with the full timeout.
void WatchedSockets::wait(std::vector<Event>& events, int timeoutMs) {
    events.clear();
    const std::int64_t deadline = timeoutMs == kWaitWithoutLimit ? kNoDeadline : deadline_after(timeoutMs);
    int count = 0;
    for (;;) {
        count = epoll_wait(state_->epoll, state_->ready.data(), static_cast<int>(state_->ready.size()),
                           time_left(deadline));
        if (count >= 0) break;
        if (errno != EINTR) return;
    }
    for (int i = 0; i < count; ++i) {
        const epoll_event& ready = state_->ready[static_cast<std::size_t>(i)];
        // The flag can be true while received data is still unread, because a peer that closes
        // after sending raises EPOLLIN and EPOLLRDHUP together.
        events.push_back(Event{ready.data.u64, (ready.events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0});
    }
}

WakeSignal::WakeSignal() {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0) handle_ = static_cast<SocketHandle>(fd);
}

WakeSignal::~WakeSignal() {
    if (valid()) close(fd_of(handle_));
}

// Adds 1 to the eventfd counter, which makes it readable. Raising several times before a clear
// still amounts to one wake-up.
void WakeSignal::raise() {
    if (!valid()) return;
    const std::uint64_t one = 1;
    // A full counter is still readable: a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(fd_of(handle_), &one, sizeof one);
}

// One read takes the whole counter: after three raises it returns 3 and leaves 0. The descriptor
// is non-blocking, so clearing without a raise returns at once.
void WakeSignal::clear() {
    if (!valid()) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd_of(handle_), &count, sizeof count);
}

}  // namespace tavex::platform
