// SPDX-License-Identifier: Apache-2.0
// Sockets against real loopback peers. Each test binds to its own loopback addresses and
// lets the system pick the ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/test_address.h"
#include "transport/ipv4_text.h"

namespace tavex::platform {
namespace {

// The running test's own loopback address in that slot, host byte order.
std::uint32_t Loopback(int slot = 0) {
    // inet_pton gives network byte order, while the endpoints here hold host order, hence the
    // ntohl.
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, test::TestAddress(slot).c_str(), &address), 1);
    return ntohl(address.s_addr);
}

bool IsNonBlocking(SocketHandle socket) { return (fcntl(static_cast<int>(socket), F_GETFL) & O_NONBLOCK) != 0; }

// Port 0 lets the system choose, so the real port has to be asked for after the bind. On failure
// an empty endpoint is returned and the test goes on with the failure recorded.
Ipv4Endpoint BoundEndpoint(SocketHandle socket, std::uint32_t address) {
    EXPECT_TRUE(bind_socket(socket, {address, 0}));
    auto local = local_endpoint(socket);
    EXPECT_TRUE(local.has_value());
    return local.value_or(Ipv4Endpoint{});
}

// Returns the endpoint clients connect to. The port is already fixed by the bind, so reading it
// before listening is enough.
Ipv4Endpoint Listen(SocketHandle socket, std::uint32_t address, int backlog) {
    Ipv4Endpoint local = BoundEndpoint(socket, address);
    EXPECT_TRUE(listen_socket(socket, backlog));
    return local;
}

TEST(Sockets, ConnectReportsRefusalAndKeepsTheBlockingMode) {
    SocketLibrary library;
    ASSERT_TRUE(library.started());
    // Bound but not listening: connections to it are refused, and nobody else gets the port.
    Socket closedPort(open_tcp_socket());
    Ipv4Endpoint refused = BoundEndpoint(closedPort.get(), Loopback());
    Socket listener(open_tcp_socket());
    Ipv4Endpoint open = Listen(listener.get(), Loopback(), 5);

    // Both modes run through a refused and a successful connect, since a connect that changes the
    // mode for its timed wait has to restore it on either way out.
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking socket" : "blocking socket");
        // Separate sockets are used because the state of a socket after a failed connect is not
        // portable enough to connect it again.
        Socket first(open_tcp_socket());
        Socket second(open_tcp_socket());
        if (nonBlocking) {
            ASSERT_TRUE(set_nonblocking(first));
            ASSERT_TRUE(set_nonblocking(second));
        }
        std::int64_t start = monotonic_ms();
        EXPECT_EQ(connect_socket(first, refused, 5000), ConnectOutcome::Refused);
        // A refusal has to be reported when it comes. Staying under 2000 ms shows that the 5000 ms
        // limit was not simply waited out.
        EXPECT_LT(monotonic_ms() - start, 2000);
        EXPECT_EQ(IsNonBlocking(first.get()), nonBlocking);

        EXPECT_EQ(connect_socket(second, open, 5000), ConnectOutcome::Connected);
        EXPECT_EQ(IsNonBlocking(second.get()), nonBlocking);
        // Taking each connection off the queue keeps the first round from leaving anything behind
        // for the second.
        auto accepted = accept_connection(listener, 2000);
        ASSERT_TRUE(accepted.has_value());
        accepted->socket.reset();
    }
}

TEST(Sockets, ConnectTimesOutWhenTheListenerQueueIsFull) {
    SocketLibrary library;
    Socket listener(open_tcp_socket());
    // Never accepted: once the queue is full the system drops further handshakes.
    Ipv4Endpoint full = Listen(listener.get(), Loopback(), 0);

    // Keeps the clients open while the loop runs, so the earlier connections still stand when a
    // later one times out.
    std::vector<std::unique_ptr<Socket>> clients;
    // Even a backlog of 0 may admit some connections, so the number of successes before the first
    // time-out is not fixed. The first time-out is checked and ends the test; until then each
    // attempt has to connect.
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Socket>(open_tcp_socket()));
        std::int64_t start = monotonic_ms();
        ConnectOutcome outcome = connect_socket(*clients.back(), full, 100);
        std::int64_t elapsed = monotonic_ms() - start;
        if (outcome == ConnectOutcome::TimedOut) {
            EXPECT_GE(elapsed, 90);
            EXPECT_LE(elapsed, 3000);
            // Giving up on a connect has to restore the blocking mode as well.
            EXPECT_FALSE(IsNonBlocking(clients.back()->get()));
            return;
        }
        ASSERT_EQ(outcome, ConnectOutcome::Connected);
    }
    // Eight successful connects mean that a time-out cannot be provoked this way, which says
    // nothing about connect_socket.
    GTEST_SKIP() << "this system accepts handshakes beyond a full listen queue";
}

TEST(Sockets, SendToAPeerThatHungUpFailsWithoutSignal) {
    SocketLibrary library;
    Socket listener(open_tcp_socket());
    Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);
    Socket client(open_tcp_socket());
    ASSERT_EQ(connect_socket(client, server, 2000), ConnectOutcome::Connected);
    auto accepted = accept_connection(listener, 2000);
    ASSERT_TRUE(accepted.has_value());
    accepted->socket.reset();

    // The first send after the peer's close may still be taken; the peer answers it with a
    // reset, after which sending must fail, where a plain send would raise SIGPIPE.
    const std::uint8_t data[512] = {1, 2, 3};
    // The result is ignored on purpose, as either answer is allowed here.
    send_bytes(client.get(), data, sizeof data, 200);
    // The reset arrives some time after the send. poll reports POLLERR and POLLHUP although only
    // POLLIN is asked for, and the loop tries up to 100 times to see one of them.
    pollfd entry{static_cast<int>(client.get()), POLLIN, 0};
    for (int i = 0; i < 100 && !(entry.revents & (POLLERR | POLLHUP)); ++i) {
        entry.revents = 0;
        poll(&entry, 1, 20);
    }
    // Repeated because the first failing send can use up the pending socket error; the following
    // ones then meet a connection that is plainly broken, the case that raises SIGPIPE.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(send_bytes(client.get(), data, sizeof data, 200));
}

TEST(Sockets, ReceiveBytesTellsTimeOutDataAndClose) {
    SocketLibrary library;
    Socket listener(open_tcp_socket());
    Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);
    Socket client(open_tcp_socket());
    ASSERT_EQ(connect_socket(client, server, 2000), ConnectOutcome::Connected);
    auto accepted = accept_connection(listener, 2000);
    ASSERT_TRUE(accepted.has_value());
    Socket card(std::move(accepted->socket));

    std::uint8_t buffer[64];
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 0).status, ReceiveStatus::TimedOut);
    std::int64_t start = monotonic_ms();
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 40).status, ReceiveStatus::TimedOut);
    std::int64_t elapsed = monotonic_ms() - start;
    EXPECT_GE(elapsed, 30);
    EXPECT_LE(elapsed, 2000);

    const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(send_bytes(card.get(), hello, sizeof hello, 1000));
    Received got = receive_bytes(client.get(), buffer, sizeof buffer, 2000);
    ASSERT_EQ(got.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.bytes), "hello");

    shutdown(static_cast<int>(card.get()), SHUT_WR);
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 2000).status, ReceiveStatus::Closed);
}

TEST(Sockets, ReceiveDatagramReportsTheSender) {
    SocketLibrary library;
    Socket receiver(open_udp_socket());
    Ipv4Endpoint to = BoundEndpoint(receiver.get(), Loopback());
    Socket sender(open_udp_socket());
    Ipv4Endpoint from = BoundEndpoint(sender.get(), Loopback(1));

    std::uint8_t buffer[4];
    std::int64_t start = monotonic_ms();
    EXPECT_EQ(receive_datagram(receiver.get(), buffer, sizeof buffer, 40).status, ReceiveStatus::TimedOut);
    EXPECT_GE(monotonic_ms() - start, 30);

    // Longer than the buffer: the datagram is cut to fit, on every platform.
    const std::uint8_t datagram[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(send_datagram(sender.get(), datagram, sizeof datagram, to));
    Received got = receive_datagram(receiver.get(), buffer, sizeof buffer, 2000);
    ASSERT_EQ(got.status, ReceiveStatus::Data);
    EXPECT_EQ(got.bytes, sizeof buffer);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(got.from.address, Loopback(1));
    EXPECT_EQ(got.from.port, from.port);
    EXPECT_EQ(FormatDottedIpv4(got.from.address), test::TestAddress(1));
}

TEST(Sockets, AcceptWaitsOnlyAsLongAsAskedAndKeepsTheListenersMode) {
    SocketLibrary library;
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking listener" : "blocking listener");
        Socket listener(open_tcp_socket());
        if (nonBlocking) {
            ASSERT_TRUE(set_nonblocking(listener));
        }
        Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);

        std::int64_t start = monotonic_ms();
        // Nobody has connected yet, so this has to come back empty after about 40 ms, even on a
        // blocking listener.
        EXPECT_FALSE(accept_connection(listener, 40).has_value());
        std::int64_t elapsed = monotonic_ms() - start;
        EXPECT_GE(elapsed, 30);
        EXPECT_LE(elapsed, 2000);

        Socket client(open_tcp_socket());
        ASSERT_EQ(connect_socket(client, server, 2000), ConnectOutcome::Connected);
        auto accepted = accept_connection(listener, 2000);
        ASSERT_TRUE(accepted.has_value());
        Socket card(std::move(accepted->socket));
        // The client was never bound, so the system picked its port during the connect. Asking for
        // it gives the value the accepted peer has to match.
        auto clientSide = local_endpoint(client.get());
        ASSERT_TRUE(clientSide.has_value());
        EXPECT_EQ(accepted->peer.address, clientSide->address);
        EXPECT_EQ(accepted->peer.port, clientSide->port);
        // On Linux the socket returned by accept does not inherit the non-blocking flag, so
        // accept_connection has to carry the listener's mode over.
        EXPECT_EQ(IsNonBlocking(card.get()), nonBlocking);
    }
}

// A connected pair on the test's own loopback address: the far end as a card would hold it.
struct ConnectedPair {
    Socket listener = open_tcp_socket();
    Socket near = open_tcp_socket();
    Socket far;

    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor.
    // EXPECT goes on after a failure, so far stays empty if nothing was accepted.
    explicit ConnectedPair(std::uint32_t address) {
        const Ipv4Endpoint server = Listen(listener.get(), address, 5);
        EXPECT_EQ(connect_socket(near, server, 2000), ConnectOutcome::Connected);
        auto accepted = accept_connection(listener, 2000);
        EXPECT_TRUE(accepted.has_value());
        if (accepted) far = std::move(accepted->socket);
    }
};

// Each call starts with an empty list, so only events of this wait are counted. A limit of 0 looks
// without waiting.
std::vector<WatchedSockets::Event> WaitFor(WatchedSockets& watched, int timeoutMs) {
    std::vector<WatchedSockets::Event> events;
    watched.wait(events, timeoutMs);
    return events;
}

TEST(WatchedSockets, ReadableIsReportedWhileBytesWaitAndHangUpOnlyOnce) {
    SocketLibrary library;
    WatchedSockets watched;
    ASSERT_TRUE(watched.valid());
    ConnectedPair readable(Loopback(0));
    ConnectedPair hangUp(Loopback(1));
    // The token is chosen by the caller and comes back in the event. Different numbers tell which
    // of the two sockets was reported.
    ASSERT_TRUE(watched.watch(readable.near.get(), WatchedSockets::Interest::Readable, 7));
    ASSERT_TRUE(watched.watch(hangUp.near.get(), WatchedSockets::Interest::HangUp, 9));
    EXPECT_TRUE(WaitFor(watched, 0).empty());

    const std::uint8_t byte = 1;
    ASSERT_TRUE(send_bytes(readable.far.get(), &byte, 1, 1000));
    for (int wait = 0; wait < 2; ++wait) {  // level-triggered: until read
        const auto events = WaitFor(watched, 2000);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].token, 7u);
        EXPECT_FALSE(events[0].hungUp);
    }
    std::uint8_t buffer[4];
    // Reading the only waiting byte ends the readable state, so the next wait finds nothing.
    ASSERT_EQ(receive_bytes(readable.near.get(), buffer, sizeof buffer, 0).status, ReceiveStatus::Data);
    EXPECT_TRUE(WaitFor(watched, 0).empty());

    // Bytes on a socket watched for its hang-up wake nobody where the system can tell the two.
    ASSERT_TRUE(send_bytes(hangUp.far.get(), &byte, 1, 1000));
    EXPECT_TRUE(WaitFor(watched, 50).empty());

    // The byte sent before is still unread on the near side. The hang-up has to be reported in
    // spite of it.
    hangUp.far.reset();
    auto events = WaitFor(watched, 2000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].token, 9u);
    EXPECT_TRUE(events[0].hungUp);
    EXPECT_TRUE(WaitFor(watched, 0).empty()) << "a hang-up is reported once";

    // Watched again: reported again; forgotten: never.
    ASSERT_TRUE(watched.watch(hangUp.near.get(), WatchedSockets::Interest::HangUp, 11));
    events = WaitFor(watched, 2000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].token, 11u);
    watched.forget(readable.near.get());
    // An end of stream makes a socket readable, so closing this far end would wake the wait if the
    // near end were still watched.
    readable.far.reset();
    EXPECT_TRUE(WaitFor(watched, 50).empty());
}

TEST(WatchedSockets, WakeSignalEndsAWaitWithoutLimit) {
    SocketLibrary library;
    WatchedSockets watched;
    WakeSignal wake;
    ASSERT_TRUE(wake.valid());
    ASSERT_TRUE(watched.watch(wake.handle(), WatchedSockets::Interest::Readable, 1));
    // The raise may come before the wait starts, so the signal has to stay set until it is
    // cleared. A lost one would block this test for ever.
    std::thread raiser([&] { wake.raise(); });
    const auto events = WaitFor(watched, kWaitWithoutLimit);
    // The join comes before the ASSERT, whose early return would destroy a running thread.
    raiser.join();
    ASSERT_EQ(events.size(), 1u);
    // Until it is cleared the signal stays readable and would end each following wait at once.
    wake.clear();
    EXPECT_TRUE(WaitFor(watched, 0).empty());
}

}  // namespace
}  // namespace tavex::platform
