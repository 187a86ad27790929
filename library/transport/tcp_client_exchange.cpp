// SPDX-License-Identifier: Apache-2.0
// TCP client: connect to the card's port 8900, wait for the card's greeting, send the
// frames with a 40 ms pause after each, read the reply. The connection is made once;
// a later attempt on the same call ends the send.
#include "core/settings.h"
#include "transport/net_exchange.h"
#include "transport/trace.h"

namespace tavex {
namespace {

constexpr int kReceiveBufferOption = 1024;
constexpr int kSendBufferOption = 8192;

class TcpClientExchange final : public NetExchange {
public:
    TcpClientExchange(platform::Socket socket, std::uint32_t card) : socket_(std::move(socket)), card_(card) {}

    ExchangeOutcome Run(FrameSpan frames, NetReplyBuffer& reply) override {
        if (connected_) return ExchangeOutcome::EndLoop;
        // Bounded by the settings rather than the system's default of minutes.
        const int connectTimeOut = TcpConnectTimeOut(SendTimeOut(), ReceiveTimeOut());
        if (platform::connect_socket(socket_, {card_, kCardTcpPort}, connectTimeOut) !=
            platform::ConnectOutcome::Connected) {
            trace::Note("the card did not take the TCP connection");
            return ExchangeOutcome::EndLoop;
        }
        connected_ = true;

        // The card speaks first on a new connection; what it says is not examined.
        NetReplyBuffer greeting{};
        const auto greeted = platform::receive_bytes(socket_.get(), greeting.data(), greeting.size(), ReceiveTimeOut());
        if (greeted.status != platform::ReceiveStatus::Data) {
            trace::Note("the card did not speak first: no frame sent");
            return ExchangeOutcome::NoReply;
        }
        trace::Read(greeting.data(), greeted.bytes, "what the card says first on a new connection");

        for (const FrameRecord& frame : frames) {
            platform::send_bytes(socket_.get(), frame.begin(), frame.size(), SendTimeOut());
            trace::Written(frame.begin(), frame.size());
            platform::sleep_ms(kTcpClientFramePauseMs);
        }
        return ReceiveStreamReply(socket_.get(), reply, ReceiveTimeOut()) ? ExchangeOutcome::Judge
                                                                          : ExchangeOutcome::NoReply;
    }

private:
    platform::Socket socket_;
    std::uint32_t card_;
    bool connected_ = false;
};

}  // namespace

int TcpConnectTimeOut(int sendTimeOut, int receiveTimeOut) {
    return ClampDerivedTimeOut(std::int64_t{sendTimeOut} + receiveTimeOut);
}

std::unique_ptr<NetExchange> MakeTcpClientExchange(std::uint32_t cardAddress) {
    platform::Socket socket = OpenConfiguredSocket(true);
    if (!socket.valid()) return nullptr;
    platform::set_socket_buffer_sizes(socket.get(), kReceiveBufferOption, kSendBufferOption);
    return std::make_unique<TcpClientExchange>(std::move(socket), cardAddress);
}

}  // namespace tavex
