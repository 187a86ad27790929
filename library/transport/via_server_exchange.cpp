// SPDX-License-Identifier: Apache-2.0
// The connection a card opened to our server: frames go out on it with a 20 ms pause
// after each; if no reply has come, the frames are sent once more. The card's own lock
// is held for the whole exchange, so sends to one card never interleave while sends to
// other cards go on in parallel.
//
// A call awaits one answer per round, however many frames the round writes: the card
// answers a call's frames once (an image group when its last fragment is in).
#include <algorithm>
#include <cstdio>

#include "core/settings.h"
#include "transport/card_registry.h"
#include "transport/net_exchange.h"
#include "transport/trace.h"

namespace tavex {
namespace {

constexpr std::int64_t kMinOwedAnswerLifetimeMs = 2000;

class ViaServerExchange final : public NetExchange {
public:
    explicit ViaServerExchange(std::string ip) : ip_(std::move(ip)) {}

    ExchangeOutcome Run(FrameSpan frames, NetReplyBuffer& reply) override {
        const std::shared_ptr<CardRecord> card = CardRegistry::Instance().FindCard(ip_);
        if (!card) {
            trace::Note("no card of that address is connected to the card server");
            return ExchangeOutcome::NextAttempt;
        }
        if (trace::On() && card->Replacements >= kReplacementsWorthANote &&
            platform::monotonic_ms() - card->FirstReplacementMs < kReplacementWindowMs) {
            char note[160];
            std::snprintf(note, sizeof note,
                          "this address connected anew %u times within %d s: more than one peer may be using it "
                          "(a card is known by its source address alone)",
                          static_cast<unsigned>(card->Replacements), static_cast<int>(kReplacementWindowMs / 1000));
            trace::Note(note);
        }
        const ExchangeOutcome outcome = RunOn(*card, frames, reply);
        // The server may have dropped the card under the exchange (it hung up, or
        // connected again); its connection is closed once nobody uses it.
        CloseIfDropped(*card);
        return outcome;
    }

private:
    static ExchangeOutcome RunOn(CardRecord& card, FrameSpan frames, NetReplyBuffer& reply) {
        std::lock_guard<std::mutex> exchange(card.exchangeLock);
        if (!card.Active || !card.Socket.valid()) return ExchangeOutcome::NextAttempt;
        const platform::SocketHandle socket = card.Socket.get();
        AnswerStream& answers = card.Answers;

        answers.ForgetOwedIfNothingSentSince(platform::monotonic_ms() - OwedAnswerLifetime());
        answers.TakeArrived(socket);
        // This call's answers come after those still owed to earlier calls; after those,
        // an answer to either round's frames is this call's.
        std::size_t notOurs = answers.Owed();
        for (int round = 0; round < 2; ++round) {
            answers.RoundSent(platform::monotonic_ms());
            for (const FrameRecord& frame : frames) {
                platform::send_bytes(socket, frame.begin(), frame.size(), SendTimeOut());
                trace::Written(frame.begin(), frame.size());
                platform::sleep_ms(kViaServerFramePauseMs);
            }
            const std::int64_t deadline = platform::monotonic_ms() + ReceiveTimeOut();
            while (answers.NextAnswer(socket, deadline, reply)) {
                if (notOurs == 0) return ExchangeOutcome::Judge;
                trace::Note("that answer was owed to an earlier call: left aside");
                --notOurs;
            }
        }
        reply.fill(0);
        return ExchangeOutcome::NoReply;
    }

    // How long answers are waited for across calls once the card is left alone: one later
    // than this (a card that dropped the frame) is given up.
    static std::int64_t OwedAnswerLifetime() {
        return std::max<std::int64_t>(kMinOwedAnswerLifetimeMs, 4 * std::int64_t{ReceiveTimeOut()});
    }

    std::string ip_;
};

}  // namespace

// No socket of its own: the card's connection carries everything, and a socket opened
// for nothing would make the send fail when the host is out of descriptors.
std::unique_ptr<NetExchange> MakeViaServerExchange(std::string_view cardIp) {
    return std::make_unique<ViaServerExchange>(std::string(cardIp));
}

}  // namespace tavex
