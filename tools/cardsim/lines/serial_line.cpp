// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cardsim {

// Plays the card's serial port with a pseudo-terminal. Start opens the master, puts the other end
// into raw mode, optionally makes a symbolic link to its path, and then watches the master.
// Incoming bytes go from OnReadable to a single StreamChannel, whose writer sends the replies back
// through the same master descriptor. The event loop, card, log and options are held by reference
// and must outlive this object.
SerialLine::SerialLine(EventLoop& loop, Card& card, EventLog& log, const Options& options)
    : loop_(loop), card_(card), log_(log), options_(options) {}

// The channel goes first because its writer uses master_. The link is removed only if Start made
// it, so a path refused there is left alone.
SerialLine::~SerialLine() {
    channel_.reset();
    if (master_ >= 0) {
        loop_.Unwatch(master_);
        close(master_);
    }
    if (slave_ >= 0) close(slave_);
    if (linked_) unlink(options_.link.c_str());
}

// The exit code is set up front for every failure below and keeps that value on success too, so
// the return value decides whether it counts.
bool SerialLine::Start(std::string& error, int& exitCode) {
    exitCode = kExitStartFailed;
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal. The other end
    // cannot be opened until unlockpt has succeeded.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    // Raw from the start, so nothing the card writes before the library opens the line
    // is echoed or translated.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
        error = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    if (!options_.link.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a leftover link whose target is gone is still found
        // and replaced; symlink would fail on an existing name.
        if (lstat(options_.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = "--link " + options_.link + " exists and is not a symbolic link";
                return false;
            }
            unlink(options_.link.c_str());
        }
        if (symlink(path_.c_str(), options_.link.c_str()) != 0) {
            error = "cannot make the link " + options_.link + ": " + std::strerror(errno);
            return false;
        }
        linked_ = true;
    }

    const int fd = master_;
    // Built before the master is watched, because OnReadable uses channel_ unchecked.
    channel_ = std::make_unique<StreamChannel>(loop_, card_, Origin{"serial", path_}, options_.idleMs,
                                               [fd](const std::uint8_t* data, std::size_t count) {
                                                   std::size_t done = 0;
                                                   while (done < count) {
                                                       const ssize_t n = write(fd, data + done, count - done);
                                                       if (n < 0 && errno == EINTR) continue;
                                                       // The master is non-blocking, so a full terminal
                                                       // buffer ends the write here with false, even if
                                                       // earlier bytes have already gone out.
                                                       if (n <= 0) return false;
                                                       done += static_cast<std::size_t>(n);
                                                   }
                                                   return true;
                                               });
    loop_.Watch(master_, POLLIN, [this](short revents) { OnReadable(revents); });

    Json event = Json::object();
    event["event"] = "serial";
    event["path"] = path_;
    if (linked_) event["link"] = options_.link;
    event["rs485_address"] = options_.rs485Address;
    log_.Status(event, "serial line " + path_ + (linked_ ? " (link " + options_.link + ")" : "") + ", RS485 address " +
                           options_.rs485Address);
    return true;
}

// One read of up to 4096 bytes per wake-up; the rest brings the next one. Errors and empty reads
// are passed over and the line stays watched.
void SerialLine::OnReadable(short) {
    std::uint8_t buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) channel_->OnBytes(buffer, static_cast<std::size_t>(n));
    // The card holds the other end open, so the line never hangs up under it.
}

}  // namespace cardsim
