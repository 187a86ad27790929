// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/net_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "cardsim/lines/socket_util.h"
#include "cardsim/packet_capture.h"

namespace cardsim {
namespace {

// Serves the card over IPv4 UDP and TCP from one event loop. Start binds both sockets and only
// then hands them to the loop, whose callbacks read the traffic and pass it to a StreamChannel,
// one per UDP sender or TCP connection. Each channel answers through a writer that holds the
// descriptor number, so a descriptor has to stay open as long as its channel may write. A TCP
// descriptor is watched while it has an entry in connections_, and CloseConnection ends both
// together. UDP senders have no close, so their table is bounded by a count instead.
constexpr std::size_t kMaxUdpPeers = 256;

// A host sends an image group's fragments back to back, two datagrams each, faster than
// the card reads them: the socket must hold a whole group. Pixavo's largest, 512
// fragments, costs the kernel about 2.4 MB (some 2.3 KB per datagram); the kernel
// doubles what is asked for, up to twice net.core.rmem_max.
constexpr int kUdpReceiveBytes = 2 * 1024 * 1024;
// getsockopt reports the doubled size, so a full grant of the 2097152 bytes asked for reads as
// 4194304.
constexpr int kUdpReceiveNeeded = 2 * kUdpReceiveBytes;

// Asks for the buffer; past net.core.rmem_max only a privileged process gets it.
int SizeReceiveBuffer(int fd) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kUdpReceiveBytes, sizeof kUdpReceiveBytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    // The plain request is silently capped at net.core.rmem_max: with a limit of 212992 it reads
    // back as 425984. The forced one needs CAP_NET_ADMIN; when it is refused, the first grant
    // stands and is returned.
    if (granted < kUdpReceiveNeeded &&
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kUdpReceiveBytes, sizeof kUdpReceiveBytes) == 0) {
        getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    }
    return granted;
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

NetListener::NetListener(EventLoop& loop, Card& card, EventLog& log, const Options& options)
    : loop_(loop), card_(card), log_(log), options_(options) {}

// Every descriptor leaves the loop before it is closed, so the loop, which is held by reference,
// must outlive this object. The UDP channels go before the socket their writers send on.
NetListener::~NetListener() {
    for (auto& [fd, channel] : connections_) {
        loop_.Unwatch(fd);
        close(fd);
    }
    connections_.clear();
    udpPeers_.clear();
    if (udp_ >= 0) {
        loop_.Unwatch(udp_);
        close(udp_);
    }
    if (listener_ >= 0) {
        loop_.Unwatch(listener_);
        close(listener_);
    }
}

// Nothing is watched until both binds and listen have succeeded, so a failed start leaves no
// callback behind. Sockets already opened stay in the members for the destructor to close.
bool NetListener::Start(std::string& error, int& exitCode) {
    udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (udp_ < 0 || listener_ < 0) {
        error = std::string("cannot create sockets: ") + std::strerror(errno);
        exitCode = kExitStartFailed;
        return false;
    }
    sockaddr_in udpAddress = MakeAddress(options_.address, options_.udpPort);
    if (bind(udp_, reinterpret_cast<sockaddr*>(&udpAddress), sizeof udpAddress) != 0) {
        // Saved at once, because building the message may overwrite errno.
        const int e = errno;
        error = BindFailureText("UDP", options_.address, options_.udpPort, e);
        exitCode = BindExitCode(e);
        return false;
    }
    // Lets a card restart at once on the same port; a second live listener still fails.
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in tcpAddress = MakeAddress(options_.address, options_.tcpPort);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&tcpAddress), sizeof tcpAddress) != 0 ||
        listen(listener_, 16) != 0) {
        const int e = errno;
        error = BindFailureText("TCP", options_.address, options_.tcpPort, e);
        exitCode = BindExitCode(e);
        return false;
    }
    const int receiveBuffer = SizeReceiveBuffer(udp_);
    loop_.Watch(udp_, POLLIN, [this](short) { OnDatagram(); });
    loop_.Watch(listener_, POLLIN, [this](short) { OnAccept(); });

    Json event = Json::object();
    event["event"] = "listening";
    event["udp"] = options_.address + ":" + std::to_string(options_.udpPort);
    event["tcp"] = options_.address + ":" + std::to_string(options_.tcpPort);
    event["udp_receive_buffer"] = receiveBuffer;
    log_.Status(event, "listening on UDP " + event["udp"].get<std::string>() + " and TCP " +
                           event["tcp"].get<std::string>() +
                           (receiveBuffer < kUdpReceiveNeeded
                                ? " (UDP receive buffer " + std::to_string(receiveBuffer) +
                                      " bytes: large image groups may lose fragments; raise net.core.rmem_max)"
                                : ""));
    return true;
}

// Reads until the socket is empty, so a burst is taken in one wake-up. The buffer is larger than
// the largest UDP payload, so no datagram is cut short.
void NetListener::OnDatagram() {
    std::uint8_t buffer[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return;  // EAGAIN: all read
        const std::string peer = PeerText(from);
        auto found = udpPeers_.find(peer);
        if (found == udpPeers_.end()) {
            // At 256 senders the whole table is emptied, and with it the state of each channel. A
            // sender that returns simply gets a new channel.
            if (udpPeers_.size() >= kMaxUdpPeers) udpPeers_.clear();
            const int fd = udp_;
            // The sender's address is captured by value, since from is gone after this pass. A
            // reply counts as sent only when the whole datagram was taken.
            auto writer = [fd, from](const std::uint8_t* data, std::size_t count) {
                return sendto(fd, data, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&from), sizeof from) ==
                       static_cast<ssize_t>(count);
            };
            found = udpPeers_
                        .emplace(peer, std::make_unique<StreamChannel>(loop_, card_, Origin{"udp", peer},
                                                                       options_.idleMs, writer))
                        .first;
        }
        found->second->OnDatagram(buffer, static_cast<std::size_t>(n));
    }
}

void NetListener::OnAccept() {
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        if (fd < 0) return;
        // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, and accept4
        // is asked only for close-on-exec here.
        NonBlocking(fd);
        const std::string peer = PeerText(from);
        auto writer = [fd](const std::uint8_t* data, std::size_t count) { return SendAll(fd, data, count); };
        // The channel must be in the map before the descriptor is watched: OnConnection looks it
        // up with [], which would insert a null pointer for a missing entry.
        connections_[fd] = std::make_unique<StreamChannel>(loop_, card_, Origin{"tcp", peer}, options_.idleMs, writer);
        loop_.Watch(fd, POLLIN, [this, fd](short revents) { OnConnection(fd, revents); });
        Json event = Json::object();
        event["event"] = "connected";
        event["channel"] = "tcp";
        event["peer"] = peer;
        event["greeting"] = options_.greet;
        log_.Write(event, "tcp " + peer + ": connected");
        if (options_.greet) {
            const std::string hello = CardHello();
            connections_[fd]->Send({ReplyChunk{0, {hello.begin(), hello.end()}}});
        }
    }
}

// Reads at most 4096 bytes per wake-up; poll reports the descriptor again while more is waiting.
// Data is taken before a hang-up is acted on, so the last bytes a host sent still reach the
// channel.
void NetListener::OnConnection(int fd, short revents) {
    std::uint8_t buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
        connections_[fd]->OnBytes(buffer, static_cast<std::size_t>(n));
        return;
    }
    // A wake-up without data is ignored unless poll also reported a hang-up or an error, which it
    // would go on reporting at every turn.
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(revents & (POLLHUP | POLLERR))) return;
    CloseConnection(fd, n == 0 ? "closed by the host" : "connection error");
}

// The log needs the channel's origin, so the entry is erased after writing it. The descriptor is
// closed last: its number can be reused at once, and by then neither the loop nor a channel refers
// to it. An unknown descriptor returns without effect.
void NetListener::CloseConnection(int fd, const char* why) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    found->second->OnClosed();
    Json event = Json::object();
    event["event"] = "disconnected";
    event["channel"] = "tcp";
    event["peer"] = found->second->origin().peer;
    event["reason"] = why;
    log_.Write(event, "tcp " + found->second->origin().peer + ": " + why);
    loop_.Unwatch(fd);
    connections_.erase(found);
    close(fd);
}

}  // namespace cardsim
