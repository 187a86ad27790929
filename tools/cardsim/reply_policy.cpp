// SPDX-License-Identifier: Apache-2.0
#include "cardsim/reply_policy.h"

#include <cstdlib>

#include "cardsim/card_model.h"
#include "protocol/rs485_frame.h"
#include "protocol/standard_frame.h"

namespace cardsim {
namespace {

constexpr int kDefaultPieceGapMs = 5;
constexpr int kMaxDelayMs = 600000;

// Takes plain digits only, so signs and blanks are refused. Six digits at most keep the number
// within what atoi can hold; 600000 passes and 600001 does not.
bool ParseMs(const std::string& text, int& ms) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    ms = std::atoi(text.c_str());
    return ms <= kMaxDelayMs;
}

bool ParseOne(const std::string& word, ReplyPolicy& p) {
    const std::size_t colon = word.find(':');
    const std::string name = word.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : word.substr(colon + 1);
    using K = ReplyPolicy::Kind;
    if (name == "accept")
        p.kind = K::Accept;
    else if (name == "refuse2")
        p.kind = K::Refuse2;
    else if (name == "refuse3")
        p.kind = K::Refuse3;
    else if (name == "silent")
        p.kind = K::Silent;
    else if (name == "garbage")
        p.kind = K::Garbage;
    else if (name == "late") {
        p.kind = K::Late;
        return colon != std::string::npos && ParseMs(arg, p.ms);
    } else if (name == "pieces") {
        p.kind = K::Pieces;
        p.ms = kDefaultPieceGapMs;
        return colon == std::string::npos || ParseMs(arg, p.ms);
    } else {
        return false;
    }
    return colon == std::string::npos;
}

std::uint8_t Status(const ReplyShape& shape, ReplyPolicy::Kind kind) {
    switch (kind) {
        case ReplyPolicy::Kind::Refuse2:
            return '2';
        case ReplyPolicy::Kind::Refuse3:
            return '3';
        default:
            return shape.acceptWithO || shape.kind == ReplyShape::Kind::VoiceShort ? 'O' : '1';
    }
}

// In both short forms the status follows 1 + 1 + 2 + 1 + 1 bytes and so stands at index 6, an
// offset BuildReply relies on when it cuts. The XOR check is appended last because it has to cover
// the status.
std::vector<std::uint8_t> ReplyBytes(const ReplyShape& shape, std::uint8_t status) {
    if (shape.kind == ReplyShape::Kind::Standard) {
        const tavex::FrameRecord payload = tavex::RecordOf(&status, 1);
        return tavex::BuildFrame(payload, shape.command, 0)->bytes();
    }
    tavex::FrameRecord reply;
    reply.byte(0xFE);
    if (shape.kind == ReplyShape::Kind::VoiceShort) {
        reply.byte(shape.address);
        reply.be16(6);
        reply.byte(0x99);
        reply.byte(0x73);
    } else {
        reply.byte(0x97);
        reply.be16(6);
        reply.byte(shape.formByte);
        reply.byte(shape.command);
    }
    reply.byte(status);
    tavex::AppendXorCheck(reply);
    return reply.bytes();
}

}  // namespace

bool ParseReplyPolicies(const std::string& text, std::vector<ReplyPolicy>& out, std::string& error) {
    out.clear();
    std::size_t start = 0;
    // The bound includes the end of the text, so "silent," yields a final empty word, which
    // ParseOne refuses. Empty text fails in the same way. On failure, out may already hold the
    // entries before the bad word.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ReplyPolicy p;
        if (!ParseOne(word, p)) {
            error = "unknown reply policy \"" + word +
                    "\" (accept, refuse2, refuse3, silent, late:MS, garbage, pieces[:MS])";
            return false;
        }
        out.push_back(p);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

std::string PolicyName(const ReplyPolicy& p) {
    switch (p.kind) {
        case ReplyPolicy::Kind::Accept:
            return "accept";
        case ReplyPolicy::Kind::Refuse2:
            return "refuse2";
        case ReplyPolicy::Kind::Refuse3:
            return "refuse3";
        case ReplyPolicy::Kind::Silent:
            return "silent";
        case ReplyPolicy::Kind::Late:
            return "late:" + std::to_string(p.ms);
        case ReplyPolicy::Kind::Garbage:
            return "garbage";
        case ReplyPolicy::Kind::Pieces:
            return "pieces:" + std::to_string(p.ms);
    }
    return "?";
}

std::vector<ReplyChunk> BuildReply(const ReplyShape& shape, const ReplyPolicy& policy) {
    using K = ReplyPolicy::Kind;
    if (shape.kind == ReplyShape::Kind::None || policy.kind == K::Silent) return {};
    if (policy.kind == K::Garbage) {
        // Starts with neither FE nor a known reply shape, so no judgement can accept it.
        const std::string text = "GARBAGE-REPLY-BYTES!";
        return {{0, std::vector<std::uint8_t>(text.begin(), text.end())}};
    }
    // The short replies hold no status a judgement reads as a refusal, so a refusing card
    // answers a bus or bar-screen frame with a standard reply.
    ReplyShape form = shape;
    if ((policy.kind == K::Refuse2 || policy.kind == K::Refuse3) && shape.kind != ReplyShape::Kind::Standard) {
        form.kind = ReplyShape::Kind::Standard;
        form.command = replies::kAcknowledge;
    }
    // Both calls take the adjusted form, not shape; otherwise a refusal would be laid out as a
    // short reply.
    auto bytes = ReplyBytes(form, Status(form, policy.kind));
    if (policy.kind == K::Late) return {{policy.ms, std::move(bytes)}};
    if (policy.kind == K::Pieces) {
        // Cut inside the header and again just before the status byte: a receiver that
        // judges the first read it gets sees no verdict.
        std::vector<ReplyChunk> chunks;
        const std::size_t statusAt = form.kind == ReplyShape::Kind::Standard ? 17 : 6;
        // A short reply is cut into bytes 0-2, 3-5 and 6 to the end, a standard one into 0-2, 3-16
        // and 17 to the end.
        const std::size_t cuts[] = {0, 3, statusAt, bytes.size()};
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            if (cuts[i + 1] <= cuts[i]) continue;
            // Delays count from the previous chunk, so "pieces:5" gives 0, 5 and 5 ms.
            chunks.push_back({i == 0 ? 0 : policy.ms,
                              std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                                                        bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1]))});
        }
        return chunks;
    }
    return {{0, std::move(bytes)}};
}

}  // namespace cardsim
