// Sockets against real loopback peers. Each test binds to its own loopback addresses and
// lets the system pick the ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_address.h"
#include "transport/ipv4_text.h"

namespace tavex::platform {
namespace {

// The running test's own loopback address in that slot, host byte order.
std::uint32_t Loopback(int slot = 0) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, test::TestAddress(slot).c_str(), &address), 1);
    return ntohl(address.s_addr);
}

// A socket closed at the end of the test.
class OwnedSocket {
public:
    explicit OwnedSocket(SocketHandle socket) : socket_(socket) {}
    ~OwnedSocket() { close_socket(socket_); }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    SocketHandle get() const { return socket_; }

private:
    SocketHandle socket_;
};

bool IsNonBlocking(SocketHandle socket) {
    return (fcntl(static_cast<int>(socket), F_GETFL) & O_NONBLOCK) != 0;
}

Ipv4Endpoint BoundEndpoint(SocketHandle socket, std::uint32_t address) {
    EXPECT_TRUE(bind_socket(socket, {address, 0}));
    auto local = local_endpoint(socket);
    EXPECT_TRUE(local.has_value());
    return local.value_or(Ipv4Endpoint{});
}

Ipv4Endpoint Listen(SocketHandle socket, std::uint32_t address, int backlog) {
    Ipv4Endpoint local = BoundEndpoint(socket, address);
    EXPECT_TRUE(listen_socket(socket, backlog));
    return local;
}

TEST(Sockets, ConnectReportsRefusalAndKeepsTheBlockingMode) {
    SocketLibrary library;
    ASSERT_TRUE(library.started());
    // Bound but not listening: connections to it are refused, and nobody else gets the port.
    OwnedSocket closedPort(open_tcp_socket());
    Ipv4Endpoint refused = BoundEndpoint(closedPort.get(), Loopback());
    OwnedSocket listener(open_tcp_socket());
    Ipv4Endpoint open = Listen(listener.get(), Loopback(), 5);

    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking socket" : "blocking socket");
        OwnedSocket first(open_tcp_socket());
        OwnedSocket second(open_tcp_socket());
        if (nonBlocking) {
            ASSERT_TRUE(set_nonblocking(first.get()));
            ASSERT_TRUE(set_nonblocking(second.get()));
        }
        std::int64_t start = monotonic_ms();
        EXPECT_EQ(connect_socket(first.get(), refused, 5000), ConnectOutcome::Refused);
        EXPECT_LT(monotonic_ms() - start, 2000);
        EXPECT_EQ(IsNonBlocking(first.get()), nonBlocking);

        EXPECT_EQ(connect_socket(second.get(), open, 5000), ConnectOutcome::Connected);
        EXPECT_EQ(IsNonBlocking(second.get()), nonBlocking);
        auto accepted = accept_connection(listener.get(), 2000);
        ASSERT_TRUE(accepted.has_value());
        close_socket(accepted->socket);
    }
}

TEST(Sockets, ConnectTimesOutWhenTheListenerQueueIsFull) {
    SocketLibrary library;
    OwnedSocket listener(open_tcp_socket());
    // Never accepted: once the queue is full the system drops further handshakes.
    Ipv4Endpoint full = Listen(listener.get(), Loopback(), 0);

    std::vector<std::unique_ptr<OwnedSocket>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<OwnedSocket>(open_tcp_socket()));
        std::int64_t start = monotonic_ms();
        ConnectOutcome outcome = connect_socket(clients.back()->get(), full, 100);
        std::int64_t elapsed = monotonic_ms() - start;
        if (outcome == ConnectOutcome::TimedOut) {
            EXPECT_GE(elapsed, 90);
            EXPECT_LE(elapsed, 3000);
            EXPECT_FALSE(IsNonBlocking(clients.back()->get()));
            return;
        }
        ASSERT_EQ(outcome, ConnectOutcome::Connected);
    }
    GTEST_SKIP() << "this system accepts handshakes beyond a full listen queue";
}

TEST(Sockets, SendToAPeerThatHungUpFailsWithoutSignal) {
    SocketLibrary library;
    OwnedSocket listener(open_tcp_socket());
    Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);
    OwnedSocket client(open_tcp_socket());
    ASSERT_EQ(connect_socket(client.get(), server, 2000), ConnectOutcome::Connected);
    auto accepted = accept_connection(listener.get(), 2000);
    ASSERT_TRUE(accepted.has_value());
    close_socket(accepted->socket);

    // The first send after the peer's close may still be taken; the peer answers it with a
    // reset, after which sending must fail, where a plain send would raise SIGPIPE.
    const std::uint8_t data[512] = {1, 2, 3};
    send_bytes(client.get(), data, sizeof data, 200);
    pollfd entry{static_cast<int>(client.get()), POLLIN, 0};
    for (int i = 0; i < 100 && !(entry.revents & (POLLERR | POLLHUP)); ++i) {
        entry.revents = 0;
        poll(&entry, 1, 20);
    }
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(send_bytes(client.get(), data, sizeof data, 200));
}

TEST(Sockets, ReceiveBytesTellsTimeOutDataAndClose) {
    SocketLibrary library;
    OwnedSocket listener(open_tcp_socket());
    Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);
    OwnedSocket client(open_tcp_socket());
    ASSERT_EQ(connect_socket(client.get(), server, 2000), ConnectOutcome::Connected);
    auto accepted = accept_connection(listener.get(), 2000);
    ASSERT_TRUE(accepted.has_value());
    OwnedSocket card(accepted->socket);

    std::uint8_t buffer[64];
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 0).status,
              ReceiveStatus::TimedOut);
    std::int64_t start = monotonic_ms();
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 40).status,
              ReceiveStatus::TimedOut);
    std::int64_t elapsed = monotonic_ms() - start;
    EXPECT_GE(elapsed, 30);
    EXPECT_LE(elapsed, 2000);

    const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(send_bytes(card.get(), hello, sizeof hello, 1000));
    Received got = receive_bytes(client.get(), buffer, sizeof buffer, 2000);
    ASSERT_EQ(got.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.bytes), "hello");

    shutdown(static_cast<int>(card.get()), SHUT_WR);
    EXPECT_EQ(receive_bytes(client.get(), buffer, sizeof buffer, 2000).status,
              ReceiveStatus::Closed);
}

TEST(Sockets, ReceiveDatagramReportsTheSender) {
    SocketLibrary library;
    OwnedSocket receiver(open_udp_socket());
    Ipv4Endpoint to = BoundEndpoint(receiver.get(), Loopback());
    OwnedSocket sender(open_udp_socket());
    Ipv4Endpoint from = BoundEndpoint(sender.get(), Loopback(1));

    std::uint8_t buffer[4];
    std::int64_t start = monotonic_ms();
    EXPECT_EQ(receive_datagram(receiver.get(), buffer, sizeof buffer, 40).status,
              ReceiveStatus::TimedOut);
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
        OwnedSocket listener(open_tcp_socket());
        if (nonBlocking) {
            ASSERT_TRUE(set_nonblocking(listener.get()));
        }
        Ipv4Endpoint server = Listen(listener.get(), Loopback(), 5);

        std::int64_t start = monotonic_ms();
        EXPECT_FALSE(accept_connection(listener.get(), 40).has_value());
        std::int64_t elapsed = monotonic_ms() - start;
        EXPECT_GE(elapsed, 30);
        EXPECT_LE(elapsed, 2000);

        OwnedSocket client(open_tcp_socket());
        ASSERT_EQ(connect_socket(client.get(), server, 2000), ConnectOutcome::Connected);
        auto accepted = accept_connection(listener.get(), 2000);
        ASSERT_TRUE(accepted.has_value());
        OwnedSocket card(accepted->socket);
        auto clientSide = local_endpoint(client.get());
        ASSERT_TRUE(clientSide.has_value());
        EXPECT_EQ(accepted->peer.address, clientSide->address);
        EXPECT_EQ(accepted->peer.port, clientSide->port);
        EXPECT_EQ(IsNonBlocking(card.get()), nonBlocking);
    }
}

}  // namespace
}  // namespace tavex::platform
