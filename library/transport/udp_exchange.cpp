// SPDX-License-Identifier: Apache-2.0
// UDP: datagrams of at most 1408 bytes to the card's port 8800, one reply datagram
// from the card's own address.
#include <algorithm>

#include "core/settings.h"
#include "transport/net_exchange.h"
#include "transport/thread_udp_socket.h"
#include "transport/trace.h"

namespace tavex {
namespace {

class UdpExchange final : public NetExchange {
public:
    explicit UdpExchange(std::uint32_t card) : card_(card) {
        socket_ = ThreadUdpSocket();
        if (socket_ != platform::kInvalidSocket) return;
        // Not kept: a socket for this send alone.
        oneShot_ = OneShotUdpSocket();
        socket_ = oneShot_.get();
    }
    bool Valid() const { return socket_ != platform::kInvalidSocket; }

    ExchangeOutcome Run(FrameSpan frames, NetReplyBuffer& reply) override {
        // Replies carry no sequence number: an answer that came after an earlier wait
        // ended (in this call or an earlier one on the thread's socket) would otherwise be
        // taken for this command's. One that comes after the frames went out cannot be
        // told apart (see ReceiveTimeOut in the header).
        platform::discard_queued_datagrams(socket_);
        const platform::Ipv4Endpoint card{card_, kCardUdpPort};
        for (const FrameRecord& frame : frames) {
            for (std::size_t offset = 0; offset < frame.size(); offset += kMaxDatagram) {
                const std::size_t piece = std::min(kMaxDatagram, frame.size() - offset);
                platform::send_datagram(socket_, frame.begin() + offset, piece, card);
            }
            trace::Written(frame.begin(), frame.size());
        }
        return ReceiveFromCard(reply);
    }

private:
    // Datagrams from other senders do not count as the card's reply: anyone on the
    // network could otherwise answer for it.
    ExchangeOutcome ReceiveFromCard(NetReplyBuffer& reply) {
        const std::int64_t deadline = platform::monotonic_ms() + ReceiveTimeOut();
        for (;;) {
            const std::int64_t left = deadline - platform::monotonic_ms();
            if (left < 0) return ExchangeOutcome::NoReply;
            const auto received =
                platform::receive_datagram(socket_, reply.data(), reply.size(), static_cast<int>(left));
            if (received.status != platform::ReceiveStatus::Data) {
                if (received.status == platform::ReceiveStatus::TimedOut ||
                    received.status == platform::ReceiveStatus::Failed) {
                    return ExchangeOutcome::NoReply;
                }
                continue;
            }
            const bool fromCard = received.from.address == card_;
            trace::Read(reply.data(), received.bytes, fromCard ? "" : "not from the card's address: left aside");
            if (fromCard) return ExchangeOutcome::Judge;
            reply.fill(0);
        }
    }

    platform::Socket oneShot_;
    platform::SocketHandle socket_;  // the thread's kept socket, or oneShot_
    std::uint32_t card_;
};

}  // namespace

std::unique_ptr<NetExchange> MakeUdpExchange(std::uint32_t cardAddress) {
    auto exchange = std::make_unique<UdpExchange>(cardAddress);
    if (!exchange->Valid()) return nullptr;
    return exchange;
}

}  // namespace tavex
