// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/socket_util.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cardsim/card_model.h"
#include "cardsim/options.h"
#include "protocol/standard_frame.h"

namespace cardsim {

// Gives the network code its IPv4 addresses and their text form, a bounded blocking send, the
// card's greeting frame and the wording of bind failures. The functions keep no state between
// calls. Both bind helpers take the error number as an argument, so callers save errno before
// doing anything else.
sockaddr_in MakeAddress(const std::string& ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

std::string PeerText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// False can mean that part of the data has already gone out, so the caller cannot simply send it
// all again.
bool SendAll(int fd, const std::uint8_t* data, std::size_t count) {
    std::size_t sent = 0;
    int waits = 0;
    while (sent < count) {
        const ssize_t n = send(fd, data + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Ten waits of up to 100 ms serve the whole call and are not renewed by progress, so a
        // stalled peer holds up the single thread for about a second.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < 10) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

// Local time as year, month, day, weekday, hour, minute and second. The weekday takes two digits,
// 00 for Sunday to 06 for Saturday, which brings the total to 16.
std::string ClockDigits() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char digits[96];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec);
    return digits;
}

// Reads the clock on each call, so a greeting should be built when it is sent, not kept.
std::string CardHello() {
    tavex::FrameRecord payload;
    payload.append("1#" + ClockDigits() + "#050#");
    const auto frame = tavex::BuildFrame(payload, commands::kGreeting, 0);
    return std::string(frame->begin(), frame->end());
}

int BindExitCode(int error) { return error == EADDRINUSE ? kExitAddressInUse : kExitStartFailed; }

std::string BindFailureText(const std::string& what, const std::string& ip, int port, int error) {
    std::string text = what + " " + ip + ":" + std::to_string(port) + ": ";
    if (error == EADDRINUSE) return text + "address and port already in use (is another card running there?)";
    if (error == EADDRNOTAVAIL) return text + "address not available on this machine";
    if (error == EACCES) return text + "permission denied";
    return text + std::strerror(error);
}

}  // namespace cardsim
