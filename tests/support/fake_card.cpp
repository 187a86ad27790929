// SPDX-License-Identifier: Apache-2.0
#include "support/fake_card.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace tavex::test {
namespace {

sockaddr_in Endpoint(const std::string& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, so host names end here too.
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) throw std::runtime_error("bad ip " + ip);
    return address;
}

// False on a time-out and on a poll error. True may also mean a hang-up or socket error, which the
// caller's next receive or accept then reports.
bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

Bytes CardReply(std::uint8_t replyCommand, std::uint8_t status) {
    Bytes reply{0xFE, 0x5C, 0x4B, 0x89, 20, 0, 0, 0, replyCommand, 0, 0, 0, 0, 1, 0, 0, 0, status, 0xFF, 0xFF};
    // The list above holds 20 bytes, so offset 4 becomes 20, with the single status byte as
    // payload at 17.
    reply[4] = static_cast<std::uint8_t>(reply.size());
    return reply;
}

// Splits at white space, so "FE 5C" gives two bytes. A token that does not start as a number makes
// stoul throw; a value above FF keeps only its low byte.
Bytes HexBytes(const std::string& hex) {
    Bytes bytes;
    std::istringstream in(hex);
    std::string token;
    while (in >> token) bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

ReplyPolicy AlwaysReply(Bytes reply) {
    return [reply](const Bytes&) { return std::optional<Bytes>(reply); };
}

ReplyPolicy NeverReply() {
    return [](const Bytes&) { return std::optional<Bytes>(); };
}

FakeUdpCard::FakeUdpCard(const std::string& ip, std::uint16_t port, ReplyPolicy policy)
    : port_(port), policy_(std::move(policy)) {
    // No SO_REUSEADDR: two cards on one address would share its datagrams silently.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Endpoint(ip, port);
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        throw std::runtime_error("fake UDP card cannot bind " + ip);
    }
    // Started after bind: a datagram sent as soon as the constructor returns waits in the socket's
    // queue even if the thread is not running yet.
    thread_ = std::thread([this] { Serve(); });
}

FakeUdpCard::~FakeUdpCard() {
    // Stop, join, close, in this order. Closing first would let the descriptor number be reused
    // while Serve still polls it.
    stop_ = true;
    thread_.join();
    ::close(socket_);
}

void FakeUdpCard::SetPolicy(ReplyPolicy policy) {
    std::lock_guard<std::mutex> lock(lock_);
    policy_ = std::move(policy);
}

void FakeUdpCard::Serve() {
    while (!stop_) {
        if (!Readable(socket_, 10)) continue;
        // Larger than any UDP datagram, so nothing is cut off.
        std::uint8_t buffer[65536];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        Bytes datagram(buffer, buffer + n);
        std::optional<Bytes> reply;
        {
            // The policy runs while this non-recursive mutex is held, so it must not call the
            // card's own accessors or SetPolicy: that would deadlock. Recording comes before the
            // reply, so a test that has received the answer also finds the datagram.
            std::lock_guard<std::mutex> lock(lock_);
            datagrams_.push_back(datagram);
            sourcePorts_.push_back(ntohs(from.sin_port));
            reply = policy_(datagram);
        }
        changed_.notify_all();
        if (reply) sendto(socket_, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

std::vector<Bytes> FakeUdpCard::Datagrams() {
    std::lock_guard<std::mutex> lock(lock_);
    return datagrams_;
}

std::vector<std::uint16_t> FakeUdpCard::SourcePorts() {
    std::lock_guard<std::mutex> lock(lock_);
    return sourcePorts_;
}

bool FakeUdpCard::WaitForDatagrams(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return datagrams_.size() >= count; });
}

void SendDatagramFrom(const std::string& fromIp, const std::string& toIp, std::uint16_t toPort, const Bytes& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free source port; only the source address is chosen.
    sockaddr_in from = Endpoint(fromIp, 0);
    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to = Endpoint(toIp, toPort);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

FakeTcpCard::FakeTcpCard(const std::string& ip, std::uint16_t port, Options options) : options_(std::move(options)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets the next run of a test listen again while connections this card closed are in
    // TIME_WAIT (those keep the flag of the listener they came from); a second live
    // listener on the address still fails at bind.
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Endpoint(ip, port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0) {
        ::close(listener_);
        throw std::runtime_error("fake TCP card cannot listen on " + ip);
    }
    thread_ = std::thread([this] { Serve(); });
}

FakeTcpCard::~FakeTcpCard() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void FakeTcpCard::Serve() {
    while (!stop_) {
        // Connections are served one after another; a second client waits in the listen queue
        // until the first is finished.
        if (!Readable(listener_, 10)) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Counted before the greeting goes out, so a client that has read the greeting sees itself
        // included.
        ++connections_;
        ServeConnection(connection);
        ::close(connection);
    }
}

void FakeTcpCard::ServeConnection(int connection) {
    if (options_.greet) {
        const Bytes hello{'h', 'e', 'l', 'l', 'o'};
        send(connection, hello.data(), hello.size(), MSG_NOSIGNAL);
        if (options_.hangUpAfterGreeting) return;
    }
    Bytes pending;
    while (!stop_) {
        if (!Readable(connection, 10)) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        pending.insert(pending.end(), buffer, buffer + n);
        // Standard frames carry their total length at offset 4.
        while (pending.size() >= 8) {
            const std::size_t length =
                pending[4] | (pending[5] << 8) | (pending[6] << 16) | (static_cast<std::size_t>(pending[7]) << 24);
            if (length < 8 || pending.size() < length) break;
            Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            std::optional<Bytes> reply;
            {
                std::lock_guard<std::mutex> lock(lock_);
                frames_.push_back(frame);
                reply = options_.policy(frame);
            }
            changed_.notify_all();
            if (reply) send(connection, reply->data(), reply->size(), MSG_NOSIGNAL);
        }
    }
}

std::vector<Bytes> FakeTcpCard::Frames() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
}

bool FakeTcpCard::WaitForFrames(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

}  // namespace tavex::test
