// The connection a card opened to our server: frames go out on it with a 20 ms pause
// after each; if no reply has come, the frames are sent once more. The card's own lock
// is held for the whole exchange, so sends to one card never interleave while sends to
// other cards go on in parallel.
#include "core/settings.h"
#include "transport/card_registry.h"
#include "transport/card_server.h"
#include "transport/net_exchange.h"

namespace tavex {
namespace {

constexpr int kPauseAfterFrameMs = 20;

class ViaServerExchange final : public NetExchange {
public:
    ViaServerExchange(platform::SocketHandle unused, std::string ip) : unused_(unused), ip_(std::move(ip)) {}
    // The call's own socket is configured like the other ways' but carries nothing.
    ~ViaServerExchange() override { platform::close_socket(unused_); }

    ExchangeOutcome Run(FrameSpan frames, NetReplyBuffer& reply) override {
        const std::shared_ptr<CardRecord> card = CardRegistry::Instance().FindCard(ip_);
        if (!card) return ExchangeOutcome::NextAttempt;
        const ExchangeOutcome outcome = RunOn(*card, frames, reply);
        // The servers leave a card alone while an exchange reads its connection; from
        // now on they watch it again (for its hang-up).
        WakeCardServers();
        return outcome;
    }

private:
    static ExchangeOutcome RunOn(CardRecord& card, FrameSpan frames, NetReplyBuffer& reply) {
        std::lock_guard<std::mutex> exchange(card.exchangeLock);
        if (!card.Active || card.Socket == platform::kInvalidSocket) return ExchangeOutcome::NextAttempt;

        DiscardStaleBytes(card.Socket);
        for (int round = 0; round < 2; ++round) {
            for (const FrameRecord& frame : frames) {
                platform::send_bytes(card.Socket, frame.begin(), frame.size(), SendTimeOut());
                platform::sleep_ms(kPauseAfterFrameMs);
            }
            if (ReceiveStreamReply(card.Socket, reply, ReceiveTimeOut())) return ExchangeOutcome::Judge;
        }
        return ExchangeOutcome::NoReply;
    }

    // A late answer to an earlier exchange must not be taken for this one's.
    static void DiscardStaleBytes(platform::SocketHandle socket) {
        NetReplyBuffer scratch;
        for (int i = 0; i < 64; ++i) {
            if (platform::receive_bytes(socket, scratch.data(), scratch.size(), 0).status !=
                platform::ReceiveStatus::Data) {
                return;
            }
        }
    }

    platform::SocketHandle unused_;
    std::string ip_;
};

}  // namespace

std::unique_ptr<NetExchange> MakeViaServerExchange(std::string_view cardIp) {
    std::string ip(cardIp);
    const auto socket = OpenConfiguredSocket(false);
    if (socket == platform::kInvalidSocket) return nullptr;
    return AdoptSocket<ViaServerExchange>(socket, std::move(ip));
}

}  // namespace tavex
