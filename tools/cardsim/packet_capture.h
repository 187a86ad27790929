// SPDX-License-Identifier: Apache-2.0
// A packet capture (libpcap file format, Ethernet link type) of what the card receives
// and sends, written by the card itself so captures exist without root or a capture
// library. The IPv4, UDP and TCP headers are made up around the real payloads: UDP and
// TCP keep their real addresses and ports (the card's side of a connection to a card
// server is given the card's TCP port); TCP gets a handshake and running sequence numbers
// per connection so that a dissector can reassemble the stream; a serial line, a byte
// stream as well, appears as a TCP connection from port 4851 of 127.0.0.1 (the host) to
// port 4850 of the card's address.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "cardsim/card.h"

namespace cardsim {

inline constexpr int kSerialCapturePort = 4850;
inline constexpr int kSerialCaptureHostPort = 4851;

class PacketCapture {
public:
    PacketCapture(std::string cardAddress, int udpPort, int tcpPort);
    ~PacketCapture();
    PacketCapture(const PacketCapture&) = delete;
    PacketCapture& operator=(const PacketCapture&) = delete;

    bool Open(const std::string& path, std::string& error);

    void Received(const Origin& origin, const std::uint8_t* data, std::size_t count);
    void Sent(const Origin& origin, const std::uint8_t* data, std::size_t count);

private:
    struct Endpoint {
        std::uint32_t ip = 0;  // host order
        std::uint16_t port = 0;
    };
    struct TcpFlow {
        std::uint32_t hostSeq = 1000;
        std::uint32_t cardSeq = 5000;
    };
    void Record(const Origin& origin, bool toCard, const std::uint8_t* data, std::size_t count);
    void WriteIp(bool tcp, bool toCard, const Endpoint& from, const Endpoint& to, const std::uint8_t* transport,
                 std::size_t transportLength, const std::uint8_t* payload, std::size_t count);
    void WriteTcp(bool toCard, const Endpoint& from, const Endpoint& to, std::uint32_t seq, std::uint32_t ack,
                  std::uint8_t flags, const std::uint8_t* payload, std::size_t count);

    std::string cardAddress_;
    int udpPort_;
    int tcpPort_;
    std::FILE* file_ = nullptr;
    std::map<std::string, TcpFlow> flows_;  // by "channel peer"
};

// The capture every line records into; nullptr when --pcap was not given.
PacketCapture* ActiveCapture();
void SetActiveCapture(PacketCapture* capture);

}  // namespace cardsim
