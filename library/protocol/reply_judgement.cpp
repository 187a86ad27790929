// SPDX-License-Identifier: Apache-2.0
#include "protocol/reply_judgement.h"

#include "protocol/command_catalogue.h"
#include "protocol/send_result.h"

namespace tavex {
namespace {

std::uint8_t At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // A missing byte reads as 0, which matches no mark, command or status that JudgeNetReply
    // tests.
    return offset < bytes.size() ? bytes[offset] : 0;
}

}  // namespace

NetVerdict JudgeNetReply(std::span<const std::uint8_t> reply, int resultSoFar) {
    if (At(reply, 0) != kFrameStart || At(reply, 3) != kStandardMark) return {false, resultSoFar};
    const std::uint8_t command = At(reply, 8);
    const std::uint8_t status = At(reply, 17);
    switch (command) {
        case kReplyContent:
        case kReplyMultimediaShort:
        case kReplyMultimediaLong:
        case kReplyAcknowledge:
            if (status == kStatusAccepted) return {true, SendResult::Confirmed};
            if (status == kStatusRefused) return {true, SendResult::Refused};
            if (status == kStatusRefusedOther) return {true, SendResult::RefusedOther};
            return {true, resultSoFar};
        case kReplyVoice:
            if (status == kStatusOk) return {true, SendResult::Confirmed};
            return {false, resultSoFar};
        default:
            return {false, resultSoFar};
    }
}

int JudgeComReply(std::span<const std::uint8_t> reply) {
    // A rule that looks at a byte the reply does not hold is not satisfied.
    auto has = [&](std::size_t offset, std::uint8_t value) { return offset < reply.size() && reply[offset] == value; };
    if (reply.empty() || reply[0] != kFrameStart) return SendResult::Failed;
    if (has(3, kStandardMark)) {
        if (has(17, kStatusAccepted) || has(17, kStatusOk)) return SendResult::Confirmed;
        if (has(17, kStatusRefused)) return SendResult::Refused;
        return SendResult::Failed;
    }
    if (has(6, kStatusOk)) return SendResult::Confirmed;
    if (has(1, kRs485AddressedMark) && (has(6, kStatusAccepted) || has(6, kStatusRs485Accepted)))
        return SendResult::Confirmed;
    return SendResult::Failed;
}

std::optional<std::size_t> ExpectedReplyLength(std::span<const std::uint8_t> received) {
    const std::size_t n = received.size();
    if (n == 0) return std::nullopt;
    if (received[0] != kFrameStart) return n;
    if (n < 4) return std::nullopt;
    if (received[3] == kStandardMark) {
        if (n < 8) return std::nullopt;
        const std::uint32_t length =
            received[4] | (received[5] << 8) | (received[6] << 16) | (static_cast<std::uint32_t>(received[7]) << 24);
        return length;
    }
    return static_cast<std::size_t>((received[2] << 8) | received[3]) + 2;
}

}  // namespace tavex
