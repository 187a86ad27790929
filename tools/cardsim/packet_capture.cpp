// SPDX-License-Identifier: Apache-2.0
#include "cardsim/packet_capture.h"

#include <arpa/inet.h>
#include <sys/time.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cardsim {
namespace {

// Writes traffic to a libpcap file as Ethernet packets with IPv4 and UDP or TCP headers made up
// here. Record chooses the endpoints; UDP data goes straight to WriteIp, everything else through
// WriteTcp with sequence numbers kept per flow in flows_. WriteIp completes the headers and
// checksums and appends one record. Nothing is recorded until Open has succeeded. This pointer
// gives other code access to the capture but does not own it, so the capture must live as long as
// it is used.
PacketCapture* g_active = nullptr;

constexpr std::uint8_t kTcpSyn = 0x02, kTcpPush = 0x08, kTcpAck = 0x10;
constexpr std::uint32_t kHostIp = 0x7F000001;  // 127.0.0.1, the serial line's host side

// Stores the low 16 bits in network byte order, so 0x1234 becomes 0x12, 0x34. The vector must
// already reach at + 2 bytes.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v >> 16);
    Put16(out, at + 2, v);
}

// The Internet checksum over several pieces, as one run of 16-bit words.
struct Checksum {
    // One IPv4 packet has at most 32768 words, whose sum stays below 2^32, so the carries can wait
    // until Done.
    std::uint32_t sum = 0;
    // Kept between calls, so a piece of odd length joins the next one: {0x12} followed by {0x34}
    // adds 0x1234.
    bool odd = false;
    void Add(const std::uint8_t* data, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            sum += odd ? data[i] : static_cast<std::uint32_t>(data[i]) << 8;
            odd = !odd;
        }
    }
    // Folds the carries back into 16 bits and inverts: 0x1FFFE becomes 0xFFFF and gives 0.
    std::uint16_t Done() const {
        std::uint32_t s = sum;
        while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
        return static_cast<std::uint16_t>(~s & 0xFFFF);
    }
};

// Takes "IPv4:port" and returns both numbers in host byte order. It fails without a colon or with
// anything but an IPv4 address before it.
bool ParseEndpoint(const std::string& text, std::uint32_t& ip, std::uint16_t& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    in_addr a{};
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &a) != 1) return false;
    ip = ntohl(a.s_addr);
    port = static_cast<std::uint16_t>(std::atoi(text.c_str() + colon + 1));
    return true;
}

}  // namespace

PacketCapture* ActiveCapture() { return g_active; }
void SetActiveCapture(PacketCapture* capture) { g_active = capture; }

PacketCapture::PacketCapture(std::string cardAddress, int udpPort, int tcpPort)
    : cardAddress_(std::move(cardAddress)), udpPort_(udpPort), tcpPort_(tcpPort) {}

PacketCapture::~PacketCapture() {
    if (file_) std::fclose(file_);
}

bool PacketCapture::Open(const std::string& path, std::string& error) {
    // Mode "wb" empties an existing file, so each run starts a new capture.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot open capture file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Magic (microsecond timestamps, written in this machine's byte order, which readers
    // recognise from the magic), version 2.4, zone 0, accuracy 0, snapshot length, Ethernet.
    const std::uint32_t header[6] = {0xA1B2C3D4, 0x00040002, 0, 0, 262144, 1};
    std::fwrite(header, sizeof header, 1, file_);
    std::fflush(file_);
    return true;
}

void PacketCapture::Received(const Origin& origin, const std::uint8_t* data, std::size_t count) {
    Record(origin, true, data, count);
}

void PacketCapture::Sent(const Origin& origin, const std::uint8_t* data, std::size_t count) {
    Record(origin, false, data, count);
}

void PacketCapture::Record(const Origin& origin, bool toCard, const std::uint8_t* data, std::size_t count) {
    // Empty data leaves no trace, not even the handshake of a new flow.
    if (!file_ || count == 0) return;
    Endpoint card, host;
    in_addr a{};
    card.ip = inet_pton(AF_INET, cardAddress_.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0x7F000002;
    // A serial line is a byte stream like TCP: frames arrive in pieces and are reassembled.
    const bool tcp = origin.channel != "udp";
    // A serial line has no network address, so it gets a fixed pair of endpoints, as does any peer
    // that is not IPv4:port.
    if (origin.channel == "serial" || !ParseEndpoint(origin.peer, host.ip, host.port)) {
        host = {kHostIp, kSerialCaptureHostPort};
        card.port = kSerialCapturePort;
    } else {
        card.port = static_cast<std::uint16_t>(tcp ? tcpPort_ : udpPort_);
    }
    const Endpoint& from = toCard ? host : card;
    const Endpoint& to = toCard ? card : host;
    if (!tcp) {
        std::vector<std::uint8_t> udp(8, 0);
        Put16(udp, 0, from.port);
        Put16(udp, 2, to.port);
        // The UDP length counts its own header: 100 bytes of data give 108. The checksum field
        // stays 0 until WriteIp fills it.
        Put16(udp, 4, static_cast<std::uint32_t>(8 + count));
        WriteIp(false, toCard, from, to, udp.data(), udp.size(), data, count);
        return;
    }
    // Both directions of a conversation share one entry, since each side's acknowledgement is the
    // other side's sequence number.
    const std::string key = origin.channel + " " + origin.peer;
    auto found = flows_.find(key);
    if (found == flows_.end()) {
        // A handshake, so the stream has a beginning a reader can count from.
        found = flows_.emplace(key, TcpFlow{}).first;
        TcpFlow& f = found->second;
        // On the "server" channel the card opens the connection, so the SYN comes from its side.
        const bool hostOpens = origin.channel != "server";
        const Endpoint& opener = hostOpens ? host : card;
        const Endpoint& other = hostOpens ? card : host;
        std::uint32_t& openerSeq = hostOpens ? f.hostSeq : f.cardSeq;
        std::uint32_t& otherSeq = hostOpens ? f.cardSeq : f.hostSeq;
        // A SYN uses up one sequence number. Starting from 100 and 500, the opener sends 100, the
        // other side sends 500 and acknowledges 101, and the opener's data then begins at 101.
        WriteTcp(hostOpens, opener, other, openerSeq++, 0, kTcpSyn, nullptr, 0);
        WriteTcp(!hostOpens, other, opener, otherSeq++, openerSeq, kTcpSyn | kTcpAck, nullptr, 0);
        WriteTcp(hostOpens, opener, other, openerSeq, otherSeq, kTcpAck, nullptr, 0);
    }
    TcpFlow& f = found->second;
    std::uint32_t& seq = toCard ? f.hostSeq : f.cardSeq;
    const std::uint32_t ack = toCard ? f.cardSeq : f.hostSeq;
    // Segments stay below what one IPv4 packet can carry.
    for (std::size_t at = 0; at < count; at += 60000) {
        // 150000 bytes become segments of 60000, 60000 and 30000.
        const std::size_t n = std::min<std::size_t>(60000, count - at);
        WriteTcp(toCard, from, to, seq, ack, kTcpPush | kTcpAck, data + at, n);
        // Updates the flow through the reference, so the next call continues here; the number
        // wraps at 2^32 as TCP's does.
        seq += static_cast<std::uint32_t>(n);
    }
}

void PacketCapture::WriteTcp(bool toCard, const Endpoint& from, const Endpoint& to, std::uint32_t seq,
                             std::uint32_t ack, std::uint8_t flags, const std::uint8_t* payload, std::size_t count) {
    std::vector<std::uint8_t> tcp(20, 0);
    Put16(tcp, 0, from.port);
    Put16(tcp, 2, to.port);
    Put32(tcp, 4, seq);
    Put32(tcp, 8, (flags & kTcpAck) ? ack : 0);
    // The header length in 32-bit words, in the upper four bits: 5 words are the 20 bytes above.
    tcp[12] = 5 << 4;
    tcp[13] = flags;
    Put16(tcp, 14, 65535);
    WriteIp(true, toCard, from, to, tcp.data(), tcp.size(), payload, count);
}

void PacketCapture::WriteIp(bool tcp, bool toCard, const Endpoint& from, const Endpoint& to,
                            const std::uint8_t* transport, std::size_t transportLength, const std::uint8_t* payload,
                            std::size_t count) {
    const std::size_t ipLength = 20 + transportLength + count;
    // The IPv4 length field has 16 bits, so a datagram with more than 65507 bytes of data (65535 -
    // 20 - 8) is left out.
    if (ipLength > 65535) return;
    // Offsets below count from the Ethernet header, so byte n of the IPv4 header is at 14 + n.
    std::vector<std::uint8_t> packet(14 + 20, 0);
    // Ethernet: locally administered addresses, IPv4.
    const std::uint8_t hostMac[6] = {0x02, 0, 0, 0, 0, 0x01}, cardMac[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::memcpy(&packet[0], toCard ? cardMac : hostMac, 6);
    std::memcpy(&packet[6], toCard ? hostMac : cardMac, 6);
    Put16(packet, 12, 0x0800);
    // IPv4 header.
    packet[14] = 0x45;
    Put16(packet, 16, static_cast<std::uint32_t>(ipLength));
    Put16(packet, 20, 0x4000);  // don't fragment
    packet[22] = 64;
    packet[23] = tcp ? 6 : 17;
    Put32(packet, 26, from.ip);
    Put32(packet, 30, to.ip);
    Checksum ipSum;
    // The checksum field at 24 must still be zero while the header is summed.
    ipSum.Add(&packet[14], 20);
    Put16(packet, 24, ipSum.Done());
    // Transport checksum over the pseudo-header, the header and the payload.
    std::vector<std::uint8_t> segment(transport, transport + transportLength);
    std::uint8_t pseudo[12];
    // Copies the source and destination addresses in one go; they lie next to each other at 26 and
    // 30.
    std::memcpy(pseudo, &packet[26], 8);
    pseudo[8] = 0;
    pseudo[9] = packet[23];
    pseudo[10] = static_cast<std::uint8_t>((transportLength + count) >> 8);
    pseudo[11] = static_cast<std::uint8_t>(transportLength + count);
    Checksum sum;
    sum.Add(pseudo, sizeof pseudo);
    sum.Add(segment.data(), segment.size());
    sum.Add(payload, count);
    std::uint16_t check = sum.Done();
    // In UDP a zero checksum means that none was computed, so a result of 0 is sent as 0xFFFF, its
    // equal in ones' complement.
    if (!tcp && check == 0) check = 0xFFFF;
    segment[tcp ? 16 : 6] = static_cast<std::uint8_t>(check >> 8);
    segment[tcp ? 17 : 7] = static_cast<std::uint8_t>(check);
    packet.insert(packet.end(), segment.begin(), segment.end());
    // Handshake segments pass a null payload with a count of 0.
    if (count) packet.insert(packet.end(), payload, payload + count);

    timeval now{};
    gettimeofday(&now, nullptr);
    // Captured and original length are equal because packets are stored whole.
    const std::uint32_t record[4] = {static_cast<std::uint32_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_usec),
                                     static_cast<std::uint32_t>(packet.size()),
                                     static_cast<std::uint32_t>(packet.size())};
    std::fwrite(record, sizeof record, 1, file_);
    std::fwrite(packet.data(), packet.size(), 1, file_);
    // Whole records on disk at every moment: a reader of a running card sees complete
    // packets only.
    std::fflush(file_);
}

}  // namespace cardsim
