// SPDX-License-Identifier: Apache-2.0
#include "preview_card.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cardpanel/card_answer.h"

namespace tavexcli {
namespace {

// Plays the card's end of the line: it takes the library's bytes from a UDP socket or a
// pseudo-terminal, cuts them into frames and answers them. ListenUdp or OpenSerial has to succeed
// before Start, which hands the descriptor, the splitter and the display to one thread running
// Serve. There every split item goes through the display's Take, and the reply shape that returns
// goes on to Answer. Stop ends the thread through the wake pipe and joins it.
constexpr int kCardUdpPort = 8800;

}  // namespace

// The thread is joined before the descriptors are closed, since Serve may still be polling fd_.
// This also closes what a failed ListenUdp or OpenSerial left open.
PreviewCard::~PreviewCard() {
    Stop();
    for (int fd : {fd_, slave_}) {
        if (fd >= 0) close(fd);
    }
}

bool PreviewCard::ListenUdp(const std::string& address, std::string& error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(kCardUdpPort);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        error = address + " is not a dotted IPv4 address";
        return false;
    }
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A group's fragments arrive back to back, faster than they are read.
    const int buffer = 4 << 20;
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        error = "cannot listen on UDP " + address + ":" + std::to_string(kCardUdpPort) + ": " + std::strerror(errno);
        return false;
    }
    udp_ = true;
    return true;
}

bool PreviewCard::OpenSerial(std::string& device, std::string& error) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[256] = {};
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname_r(fd_, name, sizeof name) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    device = name;
    // Raw from the start, so nothing is echoed or translated before the library opens it.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
        error = device + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    return true;
}

void PreviewCard::Start() {
    if (pipe2(wake_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Serve(); });
}

void PreviewCard::Stop() {
    // Nothing is joinable before Start or after an earlier Stop, so the destructor can call this
    // again after an explicit Stop.
    if (!thread_.joinable()) return;
    const char stop = 1;
    // The byte's value does not matter: it makes wake_[0] readable, which ends a poll that has no
    // timeout.
    [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
    thread_.join();
    for (int& fd : wake_) {
        close(fd);
        fd = -1;
    }
}

void PreviewCard::Serve() {
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t n = 0;
        if (udp_) {
            socklen_t length = sizeof peer_;
            n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(peer_), &length);
            peerLength_ = length;
        } else {
            n = read(fd_, buffer.data(), buffer.size());
        }
        if (n <= 0) continue;
        std::vector<framereader::SplitItem> items;
        // One read may hold several frames or, on the serial side, only part of one, so the
        // splitter is a member that outlives the read and hands back a list.
        splitter_.Feed(buffer.data(), static_cast<std::size_t>(n), items);
        for (const framereader::SplitItem& item : items) Answer(display_.Take(item));
    }
}

void PreviewCard::Answer(const cardpanel::ReplyShape& shape) {
    const std::vector<std::uint8_t> answer = cardpanel::AnswerBytes(shape, cardpanel::AcceptStatus(shape));
    if (answer.empty()) return;
    if (udp_) {
        // peer_ was filled by the recvfrom of this same loop pass, so the answer goes to whoever
        // sent the frame.
        sendto(fd_, answer.data(), answer.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(peer_), peerLength_);
    } else {
        [[maybe_unused]] const ssize_t written = write(fd_, answer.data(), answer.size());
    }
}

}  // namespace tavexcli
