// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/card_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framereader/command_table.h"
#include "cardsim/card_model.h"
#include "cardsim/lines/socket_util.h"
#include "cardsim/packet_capture.h"

namespace cardsim {
namespace {

constexpr int kRetryMs = 100;

}  // namespace

CardConnection::CardConnection(EventLoop& loop, Card& card, EventLog& log, const Options& options)
    : loop_(loop), card_(card), log_(log), options_(options) {
    // "a:1,b:2" gives "a:1" (start 0, comma 3), then "b:2" (start 4, no comma; substr clamps the
    // huge count to the end). At least one entry is pushed whatever the text, so the modulo by
    // servers_.size() never divides by zero.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = options.connect.find(',', start);
        servers_.push_back(options.connect.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// The timer goes first because its callback captures this, and the channel goes before close
// because its writer holds the bare descriptor number.
CardConnection::~CardConnection() {
    if (retry_) loop_.Cancel(retry_);
    channel_.reset();
    if (fd_ >= 0) {
        loop_.Unwatch(fd_);
        close(fd_);
    }
}

bool CardConnection::Start(std::string& error, int& exitCode) {
    // The card's own address must exist here, or the server could never see it.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = MakeAddress(options_.address, 0);
    // Port 0 lets the kernel pick a free port, so only the address itself is tested.
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // errno is saved before close, which may overwrite it.
        const int e = errno;
        if (probe >= 0) close(probe);
        error = BindFailureText("card address", options_.address, 0, e);
        exitCode = BindExitCode(e);
        return false;
    }
    close(probe);
    // A failed first attempt is no start failure: TryConnect arms its own retry, so Start still
    // returns true.
    TryConnect();
    return true;
}

void CardConnection::TryConnect() {
    retry_ = 0;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = MakeAddress(options_.address, 0);
    const std::size_t colon = Server().rfind(':');
    sockaddr_in server = MakeAddress(Server().substr(0, colon), std::atoi(Server().substr(colon + 1).c_str()));
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        const int e = errno;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        const std::string tried = Server();
        current_ = (current_ + 1) % servers_.size();
        if (!waitingReported_) {
            waitingReported_ = true;
            Json event = Json::object();
            event["event"] = "waiting";
            event["server"] = tried;
            event["reason"] = std::strerror(e);
            log_.Status(event, "server " + tried + " not reachable (" + std::strerror(e) + "), trying again every " +
                                   std::to_string(kRetryMs) + " ms");
        }
        retry_ = loop_.After(kRetryMs, [this] { TryConnect(); });
        return;
    }
    waitingReported_ = false;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    greeted_ = false;
    const int fd = fd_;
    channel_ = std::make_unique<StreamChannel>(
        loop_, card_, Origin{"server", Server()}, options_.idleMs,
        [fd](const std::uint8_t* data, std::size_t count) { return SendAll(fd, data, count); });
    channel_->SetInterceptor([this](const SplitItem& item) { return OnItem(item); });
    loop_.Watch(fd_, POLLIN, [this](short revents) { OnReadable(revents); });
    Json event = Json::object();
    event["event"] = "connected";
    event["channel"] = "server";
    event["peer"] = Server();
    event["from"] = options_.address;
    log_.Status(event, "connected to the card server " + Server() + " from " + options_.address);
}

bool CardConnection::OnItem(const SplitItem& item) {
    if (greeted_) return false;
    greeted_ = true;
    // The first frame is the server's greeting; anything else is served as a frame.
    if (item.isError || item.form != FrameForm::Standard || item.bytes.size() < 9 ||
        item.bytes[8] != commands::kGreeting) {
        Json event = Json::object();
        event["event"] = "error";
        event["channel"] = "server";
        event["peer"] = Server();
        event["error"] = "no greeting";
        event["detail"] = "the server's first bytes are not a 0x62 greeting";
        log_.Write(event, "server " + Server() + ": ERROR the first frame is not the greeting");
        return false;
    }
    const Decoded d = DecodeFrame(item.form, item.bytes, DecodeOptions{});
    Json event = Json::object();
    event["event"] = "greeting";
    event["channel"] = "server";
    event["peer"] = Server();
    event["bytes"] = static_cast<unsigned long>(item.bytes.size());
    event["fields"] = d.fields;
    event["checks"] = d.checks;
    if (!d.ok()) event["error"] = d.errors.front();
    event["hex"] = Hex(item.bytes);
    const std::string hello = CardHello();
    event["answer_hex"] = Hex(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size());
    log_.Write(event,
               "server " + Server() + ": " + (d.ok() ? d.summary : "ERROR " + d.errors.front()) + " -> answered");
    channel_->Send({ReplyChunk{0, {hello.begin(), hello.end()}}});
    return true;
}

// One read per wake-up is enough: poll reports the descriptor again while bytes remain.
void CardConnection::OnReadable(short revents) {
    std::uint8_t buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
        channel_->OnBytes(buffer, static_cast<std::size_t>(n));
        return;
    }
    // Nothing to read is no reason to drop, unless poll also saw a hang-up or error, which it
    // would report again at once, without end.
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(revents & (POLLHUP | POLLERR))) return;
    Drop(n == 0 ? "closed by the server" : "connection error");
}

// Runs inside the descriptor's own watch handler. The channel and the watch go before close, since
// the kernel may hand the same number to the next socket.
void CardConnection::Drop(const char* why) {
    channel_->OnClosed();
    channel_.reset();
    loop_.Unwatch(fd_);
    close(fd_);
    fd_ = -1;
    Json event = Json::object();
    event["event"] = "disconnected";
    event["channel"] = "server";
    event["peer"] = Server();
    event["reason"] = why;
    log_.Write(event, "server " + Server() + ": " + why + ", connecting again");
    // Moves on even after a connection that worked, and only after the log has named the old
    // server.
    current_ = (current_ + 1) % servers_.size();
    retry_ = loop_.After(kRetryMs, [this] { TryConnect(); });
}

}  // namespace cardsim
