// SPDX-License-Identifier: Apache-2.0
#include "support/card_connection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tavex::test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

int MsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// poll's events for one descriptor, 0 when the time passed first.
short WaitFor(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int ready = poll(&p, 1, MsUntil(deadline));
        if (ready > 0) return p.revents;
        if (ready == 0 || errno != EINTR) return 0;
    }
}

}  // namespace

const Bytes& AcceptedAnswer() {
    static const Bytes accepted = CardReply(0x31, '1');
    return accepted;
}

std::uint32_t ParseIpv4(const std::string& dotted) {
    in_addr address{};
    return inet_pton(AF_INET, dotted.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

CardConnection::CardConnection(CardConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), greetingBytes_(other.greetingBytes_) {}

CardConnection& CardConnection::operator=(CardConnection&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        greetingBytes_ = other.greetingBytes_;
    }
    return *this;
}

void CardConnection::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    greetingBytes_ = 0;
}

Dialled CardConnection::Dial(std::uint32_t from, std::uint32_t to, std::uint16_t port, int timeoutMs) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Dialled::Failed;
    // Lets a card dial again at once from its address while its last connections wait
    // out TIME_WAIT.
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = Endpoint(from, 0), remote = Endpoint(to, port);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return Dialled::Failed;
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) return Dialled::Connected;
    int error = errno;
    if (error == EINPROGRESS || error == EINTR) {
        if (timeoutMs == 0) return Dialled::UnderWay;
        if (WaitFor(fd_, POLLOUT, Clock::now() + std::chrono::milliseconds(timeoutMs)) == 0) {
            return Dialled::TimedOut;
        }
        socklen_t size = sizeof error;
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }
    if (error == 0) return Dialled::Connected;
    return error == ECONNREFUSED ? Dialled::Refused : error == ETIMEDOUT ? Dialled::TimedOut : Dialled::Failed;
}

Received CardConnection::Receive(std::uint8_t* into, std::size_t size, std::size_t& got, int timeoutMs) {
    got = 0;
    if (fd_ < 0) return Received::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Readiness can be stale: the receive itself never blocks.
        const ssize_t n = recv(fd_, into, size, MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Received::Data;
        }
        if (n == 0) return Received::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Received::Failed;
        if (Clock::now() >= deadline || WaitFor(fd_, POLLIN, deadline) == 0) return Received::TimedOut;
    }
}

bool CardConnection::Send(const std::uint8_t* bytes, std::size_t size, int timeoutMs) {
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = send(fd_, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (Clock::now() >= deadline || WaitFor(fd_, POLLOUT, deadline) == 0) return false;
    }
    return true;
}

bool CardConnection::TakeGreeting(std::size_t bytes) {
    if (greeted()) return false;
    greetingBytes_ += bytes;
    return greeted();
}

}  // namespace tavex::test
