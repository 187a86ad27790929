// UDP: datagrams of at most 1408 bytes to the card's port 8800, one reply datagram
// from the card's own address.
#include <algorithm>

#include "core/settings.h"
#include "transport/ipv4_text.h"
#include "transport/net_exchange.h"

namespace tavex {
namespace {

class UdpExchange final : public NetExchange {
public:
    UdpExchange(platform::SocketHandle socket, std::uint32_t card) : socket_(socket), card_(card) {}
    ~UdpExchange() override { platform::close_socket(socket_); }

    ExchangeOutcome Run(const FrameList& frames, NetReplyBuffer& reply) override {
        BindOnce();
        // Replies carry no sequence number: an answer that came after an earlier wait
        // ended would otherwise be taken for this command's. One that comes after the
        // frames went out cannot be told apart (see ReceiveTimeOut in the header).
        platform::discard_queued_datagrams(socket_);
        const platform::Ipv4Endpoint card{card_, kCardUdpPort};
        for (const FrameRecord& frame : frames) {
            for (std::size_t offset = 0; offset < frame.size(); offset += kMaxDatagram) {
                const std::size_t piece = std::min(kMaxDatagram, frame.size() - offset);
                platform::send_datagram(socket_, frame.begin() + offset, piece, card);
            }
        }
        return ReceiveFromCard(reply);
    }

private:
    // The settings name the local address and port. "127.0.0.1" means any address; a
    // text that is no IPv4 address leaves the source to the system. A failed bind is
    // not an error: the system then picks the source.
    void BindOnce() {
        if (bound_) return;
        bound_ = true;
        const auto localIp = LocalIp();
        platform::Ipv4Endpoint local{0, static_cast<std::uint16_t>(LocalPort() & 0xFFFF)};
        if (*localIp != kAnyLocalIpText) {
            const auto address = ParseDottedIpv4(*localIp);
            if (!address) return;
            local.address = *address;
        }
        platform::bind_socket(socket_, local);
    }

    // Datagrams from other senders do not count as the card's reply: anyone on the
    // network could otherwise answer for it.
    ExchangeOutcome ReceiveFromCard(NetReplyBuffer& reply) {
        const std::int64_t deadline = platform::monotonic_ms() + ReceiveTimeOut();
        for (;;) {
            const std::int64_t left = deadline - platform::monotonic_ms();
            if (left < 0) return ExchangeOutcome::NoReply;
            const auto received = platform::receive_datagram(socket_, reply.data(), reply.size(),
                                                             static_cast<int>(left));
            if (received.status != platform::ReceiveStatus::Data) {
                if (received.status == platform::ReceiveStatus::TimedOut ||
                    received.status == platform::ReceiveStatus::Failed) {
                    return ExchangeOutcome::NoReply;
                }
                continue;
            }
            if (received.from.address == card_) return ExchangeOutcome::Judge;
            reply.fill(0);
        }
    }

    platform::SocketHandle socket_;
    std::uint32_t card_;
    bool bound_ = false;
};

}  // namespace

std::unique_ptr<NetExchange> MakeUdpExchange(std::uint32_t cardAddress) {
    const auto socket = OpenConfiguredSocket(false);
    if (socket == platform::kInvalidSocket) return nullptr;
    return std::make_unique<UdpExchange>(socket, cardAddress);
}

}  // namespace tavex
