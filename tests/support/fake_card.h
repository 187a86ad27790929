// SPDX-License-Identifier: Apache-2.0
// Fake controller cards for tests: real sockets on a loopback address, capturing what
// the library sends and answering as told.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavex::test {

using Bytes = std::vector<std::uint8_t>;

// A reply frame the network judgement recognises: FE 5C 4B 89, reply command at 8,
// status at 17.
Bytes CardReply(std::uint8_t replyCommand, std::uint8_t status);

// Hex text "FE 5C 4B" -> bytes.
Bytes HexBytes(const std::string& hex);

// What the card answers to each received datagram / frame; nothing = stay silent.
using ReplyPolicy = std::function<std::optional<Bytes>(const Bytes& received)>;

ReplyPolicy AlwaysReply(Bytes reply);
ReplyPolicy NeverReply();

class FakeUdpCard {
public:
    explicit FakeUdpCard(const std::string& ip, std::uint16_t port = 8800, ReplyPolicy policy = NeverReply());
    ~FakeUdpCard();

    void SetPolicy(ReplyPolicy policy);
    std::vector<Bytes> Datagrams();
    std::vector<std::uint16_t> SourcePorts();
    // Waits until at least `count` datagrams arrived or the time-out passed.
    bool WaitForDatagrams(std::size_t count, int timeoutMs = 2000);
    // Sends a datagram to the library's socket from this card's address.
    std::uint16_t port() const { return port_; }

private:
    void Serve();

    int socket_ = -1;
    std::uint16_t port_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Bytes> datagrams_;
    std::vector<std::uint16_t> sourcePorts_;
    ReplyPolicy policy_;
    std::thread thread_;
};

// Sends one UDP datagram from `fromIp` (any port) to `toIp:toPort`.
void SendDatagramFrom(const std::string& fromIp, const std::string& toIp, std::uint16_t toPort, const Bytes& bytes);

class FakeTcpCard {
public:
    struct Options {
        bool greet = true;  // speak first on each new connection
        ReplyPolicy policy = NeverReply();
        bool hangUpAfterGreeting = false;  // close the connection right after greeting
    };
    FakeTcpCard(const std::string& ip, std::uint16_t port, Options options);
    ~FakeTcpCard();

    std::vector<Bytes> Frames();
    int Connections() const { return connections_.load(); }
    bool WaitForFrames(std::size_t count, int timeoutMs = 2000);

private:
    void Serve();
    void ServeConnection(int connection);

    int listener_ = -1;
    Options options_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Bytes> frames_;
    std::thread thread_;
};

}  // namespace tavex::test
