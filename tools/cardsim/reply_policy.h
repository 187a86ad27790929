// SPDX-License-Identifier: Apache-2.0
// How the card answers: accept, refuse with "2" or "3", stay silent, answer late, answer
// with garbage or in pieces. A comma-separated list applies its entries to the frames
// that need an answer, one after the other; the last entry then stays in force
// ("silent,accept" ignores the first frame and accepts the rest).
//
// Accepting replies take the form the library's judgements look for: a standard reply
// (FE 5C 4B 89 ..., status at 17) to a standard frame, a short one (FE 97 ..., "1" at 6)
// to an RS485 or bar-screen frame, FE addr .. 99 73 "O" to a short voice frame.
// Refusals are always standard replies: only they carry a status read as a refusal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/card_model.h"

namespace cardsim {

struct ReplyPolicy {
    enum class Kind { Accept, Refuse2, Refuse3, Silent, Late, Garbage, Pieces };
    Kind kind = Kind::Accept;
    int ms = 0;  // Late: the delay; Pieces: the gap between pieces
};

// false with a message for a text that names no policy.
bool ParseReplyPolicies(const std::string& text, std::vector<ReplyPolicy>& out, std::string& error);
std::string PolicyName(const ReplyPolicy& policy);

struct ReplyChunk {
    int delayMs = 0;  // after the previous chunk (the first: after the frame arrived)
    std::vector<std::uint8_t> bytes;
};

// The bytes to send for a frame that asked for `shape`, under `policy`.
std::vector<ReplyChunk> BuildReply(const ReplyShape& shape, const ReplyPolicy& policy);

class ReplyPlan {
public:
    explicit ReplyPlan(std::vector<ReplyPolicy> policies) : policies_(std::move(policies)) {}
    ReplyPolicy Next() {
        if (policies_.empty()) return {};
        const ReplyPolicy p = policies_[next_ < policies_.size() ? next_ : policies_.size() - 1];
        ++next_;
        return p;
    }

private:
    std::vector<ReplyPolicy> policies_;
    std::size_t next_ = 0;
};

}  // namespace cardsim
