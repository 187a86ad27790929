// SPDX-License-Identifier: Apache-2.0
// A card's reply is outside bytes. Both judgements must give a listed result for any
// bytes, the network judgement must read missing bytes as zeros (the transports judge a
// zeroed buffer), and the length a reply announces must not change as more of it comes
// in, or the read-on decision would depend on how the reply was cut into pieces.
// The first byte chooses the result so far; the rest is the reply.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"

namespace {

namespace SendResult = tavex::SendResult;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int resultSoFar = data[0] % 2 == 0 ? SendResult::Failed : SendResult::NoReply;
    const std::span<const std::uint8_t> reply(data + 1, size - 1);

    std::array<std::uint8_t, 1024> buffer{};
    const std::size_t kept = std::min(reply.size(), buffer.size());
    std::copy_n(reply.begin(), kept, buffer.begin());
    const auto verdict = tavex::JudgeNetReply(buffer, resultSoFar);
    if (verdict.stop) {
        Check(verdict.result == SendResult::Confirmed || verdict.result == SendResult::Refused ||
              verdict.result == SendResult::RefusedOther || verdict.result == resultSoFar);
    } else {
        Check(verdict.result == resultSoFar);
    }
    const auto direct = tavex::JudgeNetReply(reply.first(kept), resultSoFar);
    Check(direct.stop == verdict.stop && direct.result == verdict.result);

    // The serial judgement sees at most one read of 256 bytes and looks no further than
    // byte 17.
    const auto serial = reply.first(std::min<std::size_t>(reply.size(), 256));
    const int com = tavex::JudgeComReply(serial);
    Check(com == SendResult::Confirmed || com == SendResult::Failed || com == SendResult::Refused);
    Check(tavex::JudgeComReply(serial.first(std::min<std::size_t>(serial.size(), 18))) == com);

    // Once the header tells the length, more bytes do not change it; bytes that cannot
    // be a reply end the read at once.
    std::optional<std::size_t> announced;
    const std::size_t prefixes = std::min<std::size_t>(reply.size(), 64);
    for (std::size_t n = 1; n <= prefixes; ++n) {
        const auto expected = tavex::ExpectedReplyLength(reply.first(n));
        if (reply[0] != 0xFE) {
            Check(expected == n);
        } else if (announced) {
            Check(expected == announced);
        } else {
            announced = expected;
        }
    }
    Check(!tavex::ExpectedReplyLength(reply.first(0)));
    return 0;
}
