// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/poll_wait.h"
#include "platform/posix/serial_any_speed.h"

namespace tavex::platform {
namespace {

struct BaudSpeed {
    int rate;
    speed_t speed;
};

constexpr BaudSpeed kBaudSpeeds[] = {
    {300, B300},       {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

std::optional<speed_t> speed_for(int baudRate) {
    for (const BaudSpeed& entry : kBaudSpeeds) {
        if (entry.rate == baudRate) return entry.speed;
    }
    return std::nullopt;
}

bool is_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class PosixSerialDevice final : public SerialDevice {
public:
    explicit PosixSerialDevice(int fd) : fd_(fd) {}

    ~PosixSerialDevice() override {
        // The exclusive flag belongs to the terminal, not to our descriptor: drop it, or a
        // terminal that someone else keeps open could never be opened again.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    bool set_queue_sizes(int, int) override { return true; }

    bool configure_line(int baudRate) override {
        if (baudRate <= 0) return false;
        const std::optional<speed_t> speed = speed_for(baudRate);
        termios line{};
        if (tcgetattr(fd_, &line) != 0) return false;

        // Raw bytes both ways: frames carry every byte value, including XON/XOFF and CR.
        line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                               IXOFF | IXANY | INPCK);
        line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        // 8N1 and a line that ignores modem control; CRTSCTS stays as the driver had it.
        line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
        line.c_cflag |= CS8 | CLOCAL | CREAD;
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
        // A rate without a B-constant is the driver's to make, as it is on Windows.
        if (!speed) return tcsetattr(fd_, TCSANOW, &line) == 0 && set_any_speed(fd_, baudRate);
        if (cfsetispeed(&line, *speed) != 0 || cfsetospeed(&line, *speed) != 0) return false;
        if (tcsetattr(fd_, TCSANOW, &line) != 0) return false;

        // tcsetattr succeeds when any part of the change took; make sure the speed did.
        termios applied{};
        return tcgetattr(fd_, &applied) == 0 && cfgetospeed(&applied) == *speed;
    }

    bool set_timeouts(const SerialTimeouts& timeouts) override {
        timeouts_ = timeouts;
        return true;
    }

    void purge(bool abortWrites, bool clearOutput, bool abortReads, bool clearInput) override {
        // Reads and writes are never left pending here, so aborting means discarding.
        bool output = abortWrites || clearOutput;
        bool input = abortReads || clearInput;
        if (output && input) {
            tcflush(fd_, TCIOFLUSH);
        } else if (output) {
            tcflush(fd_, TCOFLUSH);
        } else if (input) {
            tcflush(fd_, TCIFLUSH);
        }
    }

    LineErrors clear_errors() override { return LineErrors{true, false}; }

    int read(std::uint8_t* buffer, std::size_t capacity) override {
        std::size_t wanted = std::min<std::size_t>(capacity, 0x7fffffff);
        const SerialTimeouts& t = timeouts_;
        bool immediate = t.readInterval <= 0 && t.readTotalMultiplier <= 0 && t.readTotalConstant <= 0;
        std::int64_t totalDeadline = kNoDeadline;
        if (t.readTotalMultiplier > 0 || t.readTotalConstant > 0) {
            std::int64_t total =
                static_cast<std::int64_t>(std::max(t.readTotalMultiplier, 0)) * static_cast<std::int64_t>(wanted) +
                std::max(t.readTotalConstant, 0);
            totalDeadline = monotonic_ms() + total;
        }

        std::size_t got = 0;
        std::int64_t lastByteAt = 0;
        bool hungUp = false;
        bool failed = false;
        while (got < wanted) {
            ssize_t n = ::read(fd_, buffer + got, wanted - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                lastByteAt = monotonic_ms();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && !is_would_block(errno)) {  // EIO when the device vanished
                failed = true;
                break;
            }
            // Nothing there. A terminal that reported a hang-up and still gives nothing
            // is gone; waiting on it would only spin.
            if (hungUp) {
                failed = true;
                break;
            }
            if (immediate) break;

            std::int64_t deadline = totalDeadline;
            if (got > 0 && t.readInterval > 0) {
                std::int64_t intervalEnd = lastByteAt + t.readInterval;
                if (deadline == kNoDeadline || intervalEnd < deadline) deadline = intervalEnd;
            }
            if (deadline != kNoDeadline && time_left(deadline) == 0) break;
            int events = wait_for(fd_, POLLIN, deadline);
            if (events < 0) {
                failed = true;
                break;
            }
            if (events & (POLLHUP | POLLERR | POLLNVAL)) hungUp = true;
        }
        // Bytes that arrived before a failure are still the caller's; the next read reports it.
        if (failed && got == 0) return -1;
        return static_cast<int>(got);
    }

    bool write(const std::uint8_t* data, std::size_t length) override {
        const SerialTimeouts& t = timeouts_;
        std::int64_t deadline = kNoDeadline;
        if (t.writeTotalMultiplier > 0 || t.writeTotalConstant > 0) {
            deadline =
                monotonic_ms() +
                static_cast<std::int64_t>(std::max(t.writeTotalMultiplier, 0)) * static_cast<std::int64_t>(length) +
                std::max(t.writeTotalConstant, 0);
        }
        std::size_t sent = 0;
        bool hungUp = false;
        while (sent < length) {
            ssize_t n = ::write(fd_, data + sent, length - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && !is_would_block(errno)) return false;
            if (hungUp) return false;
            if (deadline != kNoDeadline && time_left(deadline) == 0) return false;
            int events = wait_for(fd_, POLLOUT, deadline);
            if (events < 0 || (events & (POLLERR | POLLNVAL))) return false;
            hungUp = (events & POLLHUP) != 0;
        }
        return true;
    }

private:
    int fd_;
    SerialTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<SerialDevice> open_serial_device(const std::string& devicePath) {
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Two programs on one line garble each other's frames: take it for ourselves or not at
    // all. flock also holds against root, whom TIOCEXCL does not stop.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && is_would_block(errno)) {
        ::close(fd);
        return nullptr;
    }
    ioctl(fd, TIOCEXCL);
    return std::make_unique<PosixSerialDevice>(fd);
}

std::string default_serial_device(int portNumber) { return "/dev/ttyS" + std::to_string(portNumber - 1); }

}  // namespace tavex::platform
