// SPDX-License-Identifier: Apache-2.0
// How a card's reply becomes a result. Pure functions over the received bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavex {

struct NetVerdict {
    bool stop;   // the reply settles the send
    int result;  // the result from now on
};

// Network reply judgement: the reply buffer of one attempt (zeroed before the attempt,
// so missing bytes read as zero) and the result so far.
NetVerdict JudgeNetReply(std::span<const std::uint8_t> reply, int resultSoFar);

// Serial reply judgement over the bytes actually received.
int JudgeComReply(std::span<const std::uint8_t> reply);

// Length a reply announces in its header, once enough of it has arrived to tell:
// standard replies (kStandardMark at byte 3) carry it at 4..7, other FE replies big-endian at 2..3
// (plus the two bytes in front). Nothing while the header is still incomplete; the
// received length itself when the bytes cannot be a reply at all.
std::optional<std::size_t> ExpectedReplyLength(std::span<const std::uint8_t> received);

}  // namespace tavex
