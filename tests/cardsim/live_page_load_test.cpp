// SPDX-License-Identifier: Apache-2.0
// The live page stays open to everyone: a thousand open event pages and a hundred idle
// sockets hold no server thread, so the picture's values still answer at once and every
// page hears of every change.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "tavex.h"

namespace cardsim {
namespace {

using Clock = std::chrono::steady_clock;

// Loads the card's web server with many open connections and checks that it still answers quickly
// and tells each listener of each change. The test first raises its limit on open files, then
// starts the card, opens the event pages and the silent sockets, and keeps them all open to the
// end. Socket gathers what each connection has received, and AllHear polls until a given text is
// in all of them. The texts carry the picture's version, so the order of the sends decides which
// number is awaited.
constexpr int kEventPages = 1000;
constexpr int kIdleSockets = 100;

// Owns one TCP connection and the text received on it so far. A descriptor of -1 means not
// connected, which is how a failed constructor reports itself through ok().
class Socket {
public:
    Socket(const std::string& ip, int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    // A growing vector moves its sockets. The source is set to -1 so that its destructor does not
    // close the descriptor the new object now owns.
    Socket(Socket&& other) noexcept : fd_(other.fd_), received_(std::move(other.received_)) { other.fd_ = -1; }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool Send(const std::string& text) {
        // A partial send counts as failure. MSG_NOSIGNAL turns a write to a closed connection into
        // an error return instead of a SIGPIPE that would end the test process.
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Reads what is there; false once the peer closed.
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
        // Only 0 means that the peer closed. A negative result, as when nothing is waiting, still
        // returns true.
        return n != 0;
    }
    const std::string& received() const { return received_; }

private:
    int fd_;
    std::string received_;
};

std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: card\r\n\r\n"; }

// Waits until every socket's text holds `text`; false at the deadline.
bool AllHear(std::vector<Socket>& sockets, const std::string& text, Clock::duration within) {
    const auto deadline = Clock::now() + within;
    std::vector<pollfd> waiting;
    for (;;) {
        // The list is rebuilt each round with only the sockets that still lack the text. Received
        // text is kept from the start, so a message that came during an earlier wait counts at
        // once.
        waiting.clear();
        for (Socket& s : sockets) {
            if (s.received().find(text) == std::string::npos) waiting.push_back({s.fd(), POLLIN, 0});
        }
        if (waiting.empty()) return true;
        // The time left is worked out anew for each poll, so many small arrivals cannot stretch
        // the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (poll(waiting.data(), waiting.size(), static_cast<int>(left)) < 0) return false;
        for (const pollfd& p : waiting) {
            if (!p.revents) continue;
            for (Socket& s : sockets) {
                // The poll entry is matched to its socket by descriptor, because positions in the
                // shorter waiting list differ from those in the vector.
                if (s.fd() == p.fd && !s.ReadSome()) return false;  // a page was dropped
            }
        }
    }
}

// One request for the picture's values on a fresh connection; its time, or -1 ms.
std::chrono::milliseconds TimeOfPanelJson(const std::string& ip, int port) {
    // The clock starts before the connection is made, so the time includes the wait to be
    // accepted.
    const auto start = Clock::now();
    Socket s(ip, port);
    if (!s.ok() || !s.Send(Get("/panel.json"))) return std::chrono::milliseconds(-1);
    pollfd p{s.fd(), POLLIN, 0};
    // The answer may come in pieces; both names must have arrived before it counts. Each wait for
    // more is limited to 5 seconds.
    while (s.received().find("\"version\"") == std::string::npos || s.received().find("\"log\"") == std::string::npos) {
        if (poll(&p, 1, 5000) <= 0 || !s.ReadSome()) return std::chrono::milliseconds(-1);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(PanelLivePage, ServesEveryoneWhileAThousandPagesListen) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // 1000 + 100 sockets and 200 to spare make 1300 descriptors.
    const rlim_t wanted = kEventPages + kIdleSockets + 200;
    if (files.rlim_cur < wanted) {
        // A process may raise its soft limit up to the hard one without privileges. With a hard
        // limit of 1024 the soft one stops there and the test is skipped. This comes before the
        // card is started because a child process inherits the limits.
        files.rlim_cur = std::min<rlim_t>(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < wanted) GTEST_SKIP() << "this process may open only " << files.rlim_cur << " files";

    tavex::ResetSettings();
    SetTimeOut(1000, 1000);
    const std::string ip = tavex::test::TestAddress();
    const int port = tavex::test::TestServerPort();
    test::CardSimProcess card({"--address", ip, "--http", ip + ":" + std::to_string(port)});
    ASSERT_TRUE(card.WaitReady()) << card.output();

    std::vector<Socket> pages, idle;
    for (int i = 0; i < kEventPages; ++i) {
        pages.emplace_back(ip, port);
        ASSERT_TRUE(pages.back().ok() && pages.back().Send(Get("/events"))) << "page " << i;
    }
    for (int i = 0; i < kIdleSockets; ++i) {
        idle.emplace_back(ip, port);
        ASSERT_TRUE(idle.back().ok()) << "idle socket " << i;
    }
    // The picture drawn at start-up is the first version.
    ASSERT_TRUE(AllHear(pages, "data: 1\n", std::chrono::seconds(30))) << "not every page heard of the first picture";

    std::vector<std::chrono::milliseconds> times;
    for (int i = 0; i < 5; ++i) times.push_back(TimeOfPanelJson(ip, port));
    std::sort(times.begin(), times.end());
    // A failed request is recorded as -1 and sorts to the front, so checking the first entry
    // covers all five.
    EXPECT_GE(times.front().count(), 0) << "a request for /panel.json got no answer";
    // The median, index 5 / 2 = 2, is judged, so up to two slow answers do not fail the test.
    EXPECT_LT(times[times.size() / 2].count(), 100) << "the values took " << times[times.size() / 2].count() << " ms";

    // The first picture was version 1, so the two sends must be announced as 2 and 3. Waiting for
    // all pages between them checks each change by itself.
    for (int change = 2; change <= 3; ++change) {
        ASSERT_EQ(SendInternalText_Net("Hello", ip.c_str(), 1, 192, 64, change, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 0);
        EXPECT_TRUE(AllHear(pages, "data: " + std::to_string(change) + "\n", std::chrono::seconds(30)))
            << "not every page heard of change " << change;
    }
}

}  // namespace
}  // namespace cardsim
