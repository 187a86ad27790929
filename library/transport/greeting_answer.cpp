// SPDX-License-Identifier: Apache-2.0
#include "transport/greeting_answer.h"

#include <algorithm>

#include "protocol/command_catalogue.h"
#include "protocol/standard_frame.h"
#include "transport/net_send.h"

namespace tavex {

GreetingAnswer::State GreetingAnswer::Take(std::span<const std::uint8_t> bytes) {
    if (state_ != State::Waiting) return state_;
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    Settle();
    return state_;
}

// Drops what cannot begin an answer until a frame start whose header announces a frame
// of an answer's size, then waits for all of it.
void GreetingAnswer::Settle() {
    std::size_t start = 0;
    for (;;) {
        const auto frameStart = std::find(held_.begin() + static_cast<std::ptrdiff_t>(start), held_.end(), kFrameStart);
        start = static_cast<std::size_t>(frameStart - held_.begin());
        const std::size_t left = held_.size() - start;
        if (left < 4 || (held_[start + 3] == kStandardMark && left < 8)) break;
        if (held_[start + 3] == kStandardMark) {
            const std::uint32_t length = held_[start + 4] | (held_[start + 5] << 8) | (held_[start + 6] << 16) |
                                         (static_cast<std::uint32_t>(held_[start + 7]) << 24);
            if (length >= static_cast<std::uint32_t>(kFrameOverhead) && length <= kNetReplyBuffer) {
                if (left >= length) state_ = State::Whole;
                break;
            }
        }
        ++start;
    }
    readAway_ += start;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(start));
    if (state_ == State::Whole) {
        std::vector<std::uint8_t>().swap(held_);
    } else if (readAway_ > kNoiseLimit) {
        state_ = State::TooMuch;
        std::vector<std::uint8_t>().swap(held_);
    }
}

}  // namespace tavex
