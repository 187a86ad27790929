// SPDX-License-Identifier: Apache-2.0
#include "support/frame_card.h"

#include <chrono>

namespace tavex::test {
namespace {

// Needs at least 8 bytes; callers check that first.
std::size_t StandardFrameLength(const Bytes& bytes) {
    return bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<std::size_t>(bytes[7]) << 24);
}

bool IsImageFragment(const Bytes& frame) {
    const Bytes payload = PayloadOf(frame);
    return frame[8] == 0x31 && payload.size() > 33 && payload[33] == '8';
}

}  // namespace

// Drops 17 header bytes and the 2-byte trailer; anything below 19 bytes yields an empty payload.
Bytes PayloadOf(const Bytes& frame) {
    if (frame.size() < 19) return {};
    return Bytes(frame.begin() + 17, frame.end() - 2);
}

bool EndsWithLastMark(const Bytes& bytes) {
    return bytes.size() >= 3 && bytes[bytes.size() - 3] == '-' && bytes[bytes.size() - 2] == '1' && bytes.back() == ',';
}

// Reads little-endian values counted back from the end, leaving out a closing "-1,". If the last 8
// bytes before it start 05 00 03 00 02 00, the result is sequence 5, 3 parts, part 2.
RecordTrailer TrailerOf(const Bytes& record) {
    const std::size_t end = record.size() - (EndsWithLastMark(record) ? 3 : 0);
    const auto at = [&](std::size_t offset) { return record[end - offset] | (record[end - offset + 1] << 8); };
    return {at(8), at(6), at(4)};
}

FrameCard::FrameCard(const std::string& ip, Script script)
    : script_(std::move(script)), card_(ip, 8800, [this](const Bytes& datagram) { return Take(datagram); }) {}

FrameCard::Script FrameCard::AcceptAll() {
    return [](std::size_t) { return std::optional<std::uint8_t>('1'); };
}

FrameCard::Script FrameCard::Answers(std::vector<std::pair<std::size_t, std::optional<std::uint8_t>>> exceptions) {
    // The first entry for a number wins. {{2, nullopt}} silences the third exchange and accepts
    // the others.
    return [exceptions](std::size_t exchange) {
        for (const auto& [number, status] : exceptions)
            if (number == exchange) return status;
        return std::optional<std::uint8_t>('1');
    };
}

std::optional<Bytes> FrameCard::Take(const Bytes& datagram) {
    // The inner card's mutex is already held here, so nothing below may call back into card_.
    std::unique_lock<std::mutex> hold(lock_);
    // A datagram that starts a frame drops whatever incomplete frame came before.
    if (datagram.size() >= 8 && datagram[0] == 0xFE && datagram[3] == 0x89) pending_.clear();
    pending_.insert(pending_.end(), datagram.begin(), datagram.end());
    if (pending_.size() < 8 || pending_.size() < StandardFrameLength(pending_)) return std::nullopt;
    Bytes frame;
    frame.swap(pending_);
    frames_.push_back(frame);
    changed_.notify_all();
    // Of three image fragments, the first two return here unanswered and uncounted; only the last
    // reaches the script.
    if (IsImageFragment(frame) && !EndsWithLastMark(PayloadOf(frame))) return std::nullopt;
    // The number is used up even when the script stays silent.
    const auto status = script_(exchanges_++);
    if (!status) return std::nullopt;
    return CardReply(0x31, *status);
}

std::vector<Bytes> FrameCard::Frames() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_;
}

std::size_t FrameCard::Exchanges() {
    std::lock_guard<std::mutex> hold(lock_);
    return exchanges_;
}

bool FrameCard::WaitForFrames(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

}  // namespace tavex::test
