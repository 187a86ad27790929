// SPDX-License-Identifier: Apache-2.0
#include "failure_report.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tavex.h"

namespace tavexcli {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    // errno is copied straight after the call that made fd, before a later call can change it. It
    // means something only when fd is negative.
    explicit Descriptor(int fd) : fd_(fd), error_(errno) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, the second time perhaps hitting a descriptor
    // opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }
    int error() const { return error_; }  // errno of the call that made it

private:
    int fd_;
    int error_;
};

// A device path given on the line wins. Otherwise COM ports count from 1 and ttyS devices from 0,
// so port 1 is /dev/ttyS0.
std::string SerialPath(const Line& line) {
    return line.device.empty() ? "/dev/ttyS" + std::to_string(line.comPort - 1) : line.device;
}

// Narrows the cause in steps: the device cannot be opened, it is not a serial line, or, when both
// are fine, the card did not answer usably.
std::string ExplainSerial(const Line& line) {
    // The library keeps the port open (and exclusive) after a call; let it go first so
    // that the look below sees the device as the call did.
    CloseConnection();
    const std::string path = SerialPath(line);
    const std::string port = "COM" + std::to_string(line.comPort) + " (" + path + ")";
    // O_NONBLOCK keeps the open from waiting for a modem's carrier signal, and O_NOCTTY keeps the
    // device from becoming this process's controlling terminal.
    const Descriptor device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (device.fd() < 0) return "cannot open " + port + ": " + std::strerror(device.error());
    termios settings{};
    // Reading the terminal settings fails on anything that is not a terminal device, such as a
    // regular file given by mistake.
    if (::tcgetattr(device.fd(), &settings) != 0) {
        return port + " is not a serial line: " + std::strerror(errno);
    }
    return "no usable answer from the card on " + port + " at " + std::to_string(line.baudRate) +
           " baud (or it refused the command)";
}

// ip must be a dotted IPv4 address, because inet_pton looks up no host names. The port is turned
// into network byte order.
sockaddr_in Endpoint(const std::string& ip, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return address;
}

// The system's error of a TCP connect to ip:port within timeoutMs; empty when it connects.
std::string ConnectError(const std::string& ip, int port, int timeoutMs) {
    // The socket is non-blocking so that connect returns at once and poll, not the system's much
    // longer connect time-out, bounds the wait.
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return std::strerror(socket.error());
    const sockaddr_in address = Endpoint(ip, port);
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return "";
    // EINPROGRESS means the attempt is under way; another error is already the final answer.
    if (errno != EINPROGRESS) return std::strerror(errno);
    pollfd waiting{socket.fd(), POLLOUT, 0};
    int ready = 0;
    // A signal can interrupt poll; it is then called again with the full timeoutMs.
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return "no answer within " + std::to_string(timeoutMs) + " ms";
    int error = 0;
    socklen_t size = sizeof error;
    // poll reports the socket writable after a refused connect as well as after a successful one.
    // SO_ERROR tells them apart: 0 means connected.
    if (ready < 0 || ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return std::strerror(errno);
    return error == 0 ? "" : std::strerror(error);
}

std::string ExplainTcp(const Line& line) {
    const std::string where = line.ip + ":" + std::to_string(TAVEX_CARD_TCP_PORT);
    // The library's own bound: both time-outs together.
    const int timeout = 2 * (line.timeoutMs >= 0 ? line.timeoutMs : TAVEX_DEFAULT_TIMEOUT_MS);
    // A negative line.timeoutMs selects the library's default. A setting of 1500 gives a bound of
    // 3000 ms here.
    const std::string error = ConnectError(line.ip, TAVEX_CARD_TCP_PORT, timeout);
    if (!error.empty()) return "the TCP connection to the card at " + where + " failed: " + error;
    return "the card at " + where + " took the connection but gave no usable answer";
}

}  // namespace

// Really binds and listens on all local addresses, then gives the port back when the descriptor
// closes. The answer holds for that moment, and a listener this process already has on the port
// counts as in use too.
std::string ListenError(int port) {
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return std::strerror(socket.error());
    const sockaddr_in address = Endpoint("0.0.0.0", port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd(), 1) != 0) {
        return std::strerror(errno);
    }
    return "";
}

// Serial and TCP lines are tried again on the spot, which can take up to the connect time-out. For
// the server and UDP the message is built from the line alone.
std::string ExplainFailure(const Line& line) {
    switch (line.kind) {
        case LineKind::Rs232:
        case LineKind::Rs485:
            return ExplainSerial(line);
        case LineKind::Tcp:
            return ExplainTcp(line);
        case LineKind::Server:
            return "the card " + line.ip + " on the server's port " + std::to_string(line.serverPort) +
                   " gave no usable answer or went away";
        // UDP has no handshake that could be tried, so it gets the general message below.
        case LineKind::Udp:
            break;
    }
    return "failed without a usable answer from the card at " + line.ip + ":" + std::to_string(TAVEX_CARD_UDP_PORT) +
           " over UDP";
}

}  // namespace tavexcli
