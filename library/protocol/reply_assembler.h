// SPDX-License-Identifier: Apache-2.0
// Collects a reply that may arrive in pieces, in a buffer of fixed size, and says when
// to stop reading: the stream and serial readers both read on while it says NeedMore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavex {

enum class ReplyProgress {
    NeedMore,  // the reply announces more bytes than have come, and there is room
    Whole,     // everything announced is there (or the bytes cannot be a reply at all)
    TooLong,   // the buffer is full before the announced end: judge what it holds
};

class ReplyAssembler {
public:
    explicit ReplyAssembler(std::span<std::uint8_t> buffer) : buffer_(buffer) {}

    // Where the next read may write.
    std::span<std::uint8_t> Room() const { return buffer_.subspan(received_); }
    // Takes note of `count` bytes a read wrote at the start of Room().
    ReplyProgress Commit(std::size_t count);
    // Copies bytes in (as much as fits) and takes note of them.
    ReplyProgress Feed(std::span<const std::uint8_t> bytes);

    ReplyProgress Progress() const;
    std::span<const std::uint8_t> Received() const { return buffer_.first(received_); }
    bool Empty() const { return received_ == 0; }

private:
    std::span<std::uint8_t> buffer_;
    std::size_t received_ = 0;
};

}  // namespace tavex
