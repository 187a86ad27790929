// SPDX-License-Identifier: Apache-2.0
#include "protocol/reply_assembler.h"

#include <algorithm>

#include "protocol/reply_judgement.h"

namespace tavex {

ReplyProgress ReplyAssembler::Commit(std::size_t count) {
    // Clamped so received_ cannot pass the buffer's end, which would break Room() and Received().
    received_ += std::min(count, buffer_.size() - received_);
    return Progress();
}

ReplyProgress ReplyAssembler::Feed(std::span<const std::uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), buffer_.size() - received_);
    std::copy_n(bytes.begin(), count, buffer_.begin() + static_cast<std::ptrdiff_t>(received_));
    return Commit(count);
}

ReplyProgress ReplyAssembler::Progress() const {
    const auto expected = ExpectedReplyLength(Received());
    // Tested before the full-buffer check, so a reply that exactly fills the buffer is Whole.
    if (expected && received_ >= *expected) return ReplyProgress::Whole;
    if (received_ < buffer_.size()) return ReplyProgress::NeedMore;
    return ReplyProgress::TooLong;
}

}  // namespace tavex
