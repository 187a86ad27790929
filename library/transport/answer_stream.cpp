// SPDX-License-Identifier: Apache-2.0
#include "transport/answer_stream.h"

#include <algorithm>
#include <climits>

#include "protocol/reply_judgement.h"
#include "transport/trace.h"

namespace tavex {
namespace {

// Bounds one look at what arrived, so a card that floods its connection cannot hold the
// caller.
constexpr int kMaxReadsWithoutWaiting = 64;

}  // namespace

void AnswerStream::RoundSent(std::int64_t now) {
    ++owed_;
    lastSent_ = now;
}

void AnswerStream::OweRestOf(std::span<const std::uint8_t> started, std::int64_t now) {
    pending_.assign(started.begin(), started.end());
    ++owed_;
    lastSent_ = now;
}

void AnswerStream::ForgetOwedIfNothingSentSince(std::int64_t moment) {
    if (owed_ == 0 || lastSent_ >= moment) return;
    owed_ = 0;
    std::vector<std::uint8_t>().swap(pending_);
}

void AnswerStream::Received(const std::uint8_t* bytes, std::size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
}

std::optional<std::size_t> AnswerStream::WholeAnswerLength() const {
    if (pending_.empty()) return std::nullopt;
    const auto announced = ExpectedReplyLength(pending_);
    if (!announced) return std::nullopt;
    // Bytes that announce nothing usable (no length, or more than any reply) are one
    // answer with everything that came with them, as the judgement takes them.
    if (*announced == 0) return pending_.size();
    if (*announced > kNetReplyBuffer) {
        if (pending_.size() < kNetReplyBuffer) return std::nullopt;
        return pending_.size();
    }
    if (pending_.size() < *announced) return std::nullopt;
    return *announced;
}

void AnswerStream::TakeAnswer(std::size_t length, NetReplyBuffer* reply) {
    trace::Read(pending_.data(), length, reply ? "" : "owed to an earlier call: left aside");
    if (reply != nullptr) {
        reply->fill(0);
        std::copy_n(pending_.begin(), std::min(length, reply->size()), reply->begin());
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    if (pending_.empty()) std::vector<std::uint8_t>().swap(pending_);
    if (owed_ > 0) --owed_;
}

bool AnswerStream::ReadOnce(platform::SocketHandle socket, int timeoutMs) {
    std::uint8_t buffer[kNetReplyBuffer];
    const auto received = platform::receive_bytes(socket, buffer, sizeof buffer, timeoutMs);
    if (received.status != platform::ReceiveStatus::Data) return false;
    Received(buffer, received.bytes);
    return true;
}

void AnswerStream::TakeArrived(platform::SocketHandle socket) {
    for (int i = 0; i < kMaxReadsWithoutWaiting && ReadOnce(socket, 0); ++i) {
        while (const auto length = WholeAnswerLength()) {
            if (owed_ == 0) break;
            TakeAnswer(*length, nullptr);
        }
    }
    while (const auto length = WholeAnswerLength()) {
        if (owed_ == 0) break;
        TakeAnswer(*length, nullptr);
    }
    if (owed_ == 0) std::vector<std::uint8_t>().swap(pending_);
}

bool AnswerStream::NextAnswer(platform::SocketHandle socket, std::int64_t deadline, NetReplyBuffer& reply) {
    for (;;) {
        if (const auto length = WholeAnswerLength()) {
            TakeAnswer(*length, &reply);
            return true;
        }
        const std::int64_t left = deadline - platform::monotonic_ms();
        // Past the deadline, only what has already come is taken.
        if (left < 0 && pending_.empty()) return false;
        const int wait = left < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
        if (!ReadOnce(socket, wait)) return false;
    }
}

}  // namespace tavex
