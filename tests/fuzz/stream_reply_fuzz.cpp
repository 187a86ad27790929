// SPDX-License-Identifier: Apache-2.0
// Replies over TCP arrive in pieces, whenever the card sends them. The real reassembly
// (ReceiveStreamReply) runs here against a scripted connection and clock, so any cut of
// any bytes at any time is tried without a socket or a real wait.
//
// Input: two bytes of time-out, then a script of steps, each a control byte:
//   0x00..0x7F  a piece of (c + 1) bytes that follow (fewer at the end of the input)
//   0x80..0xFD  a pause of (c - 0x80) * 8 ms before the next step
//   0xFE        the connection fails
//   0xFF        the card goes silent and keeps the connection open
// Without 0xFE / 0xFF the card closes the connection after its last piece.
//
// What must hold: the buffer holds exactly the bytes that came, in order, and zeros after
// them; reading stops as soon as the reply announces no more than has come, and goes on
// while it announces more; nothing waits past the time-out.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "protocol/reply_judgement.h"
#include "transport/net_exchange.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::int64_t kStart = 1'000'000;  // an arbitrary clock reading

enum class End { Close, Fail, Silent };

struct Piece {
    std::int64_t arrives;
    std::vector<std::uint8_t> bytes;
};

struct Connection {
    std::vector<Piece> pieces;
    End end = End::Close;
    std::int64_t endsAt = kStart;
    std::int64_t now = kStart;
    std::size_t piece = 0;   // next piece not wholly read
    std::size_t offset = 0;  // bytes of it already read
    std::vector<std::uint8_t> delivered;
    // Bytes delivered after each read that brought data; whether the last read did.
    std::vector<std::size_t> afterData;
    bool lastWasData = false;
    int calls = 0;

    // Pieces come in time order, so something is waiting when the next one has arrived.
    bool Arrived() const { return piece < pieces.size() && pieces[piece].arrives <= now; }

    std::size_t Take(std::uint8_t* buffer, std::size_t capacity) {
        std::size_t n = 0;
        while (n < capacity && piece < pieces.size() && pieces[piece].arrives <= now) {
            const auto& bytes = pieces[piece].bytes;
            const std::size_t count = std::min(capacity - n, bytes.size() - offset);
            std::memcpy(buffer + n, bytes.data() + offset, count);
            delivered.insert(delivered.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
            n += count;
            offset += count;
            if (offset == bytes.size()) {
                ++piece;
                offset = 0;
            }
        }
        return n;
    }
};

Connection* g_connection = nullptr;

}  // namespace

namespace tavex::platform {

std::int64_t monotonic_ms() { return g_connection->now; }

Received receive_bytes(SocketHandle, std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    Connection& c = *g_connection;
    Check(++c.calls < 10000);  // a loop that never ends
    Check(timeoutMs >= 0 && capacity > 0);
    Received result;
    result.status = ReceiveStatus::TimedOut;
    if (!c.Arrived()) {
        const std::int64_t deadline = c.now + timeoutMs;
        const std::int64_t next = c.piece < c.pieces.size() ? c.pieces[c.piece].arrives : c.endsAt;
        const bool ends = c.piece >= c.pieces.size() && c.end != End::Silent;
        if ((c.piece < c.pieces.size() || ends) && next <= deadline) {
            c.now = std::max(c.now, next);
        } else {
            c.now = deadline;
        }
    }
    if (c.Arrived()) {
        result.status = ReceiveStatus::Data;
        result.bytes = c.Take(buffer, capacity);
        c.afterData.push_back(c.delivered.size());
    } else if (c.piece >= c.pieces.size() && c.end != End::Silent && c.endsAt <= c.now) {
        result.status = c.end == End::Close ? ReceiveStatus::Closed : ReceiveStatus::Failed;
    }
    c.lastWasData = result.status == ReceiveStatus::Data;
    return result;
}

}  // namespace tavex::platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int low = data[0] | (data[1] & 0x7F) << 8;
    const int timeoutMs = (data[1] & 0x80) ? INT_MAX - low : low;

    Connection c;
    std::int64_t at = kStart;
    for (std::size_t i = 2; i < size;) {
        const std::uint8_t step = data[i++];
        if (step < 0x80) {
            const std::size_t count = std::min<std::size_t>(step + 1u, size - i);
            if (count > 0) c.pieces.push_back({at, std::vector<std::uint8_t>(data + i, data + i + count)});
            i += count;
        } else if (step < 0xFE) {
            at += (step - 0x80) * 8;
        } else {
            c.end = step == 0xFE ? End::Fail : End::Silent;
            break;
        }
    }
    c.endsAt = at;
    g_connection = &c;

    tavex::NetReplyBuffer reply{};
    const bool received = tavex::ReceiveStreamReply(0, reply, timeoutMs);

    const std::size_t got = c.delivered.size();
    Check(received == (got > 0));
    Check(got <= reply.size());
    Check(std::equal(c.delivered.begin(), c.delivered.end(), reply.begin()));
    Check(std::all_of(reply.begin() + static_cast<std::ptrdiff_t>(got), reply.end(), [](auto b) { return b == 0; }));
    Check(c.now - kStart <= timeoutMs);

    const auto satisfied = [&](std::size_t n) {
        const auto expected = tavex::ExpectedReplyLength(std::span(c.delivered.data(), n));
        return n == reply.size() || (expected && n >= *expected);
    };
    // Every read but the last left the reply short of what it announced ...
    for (std::size_t k = 0; k + 1 < c.afterData.size(); ++k) Check(!satisfied(c.afterData[k]));
    if (!c.afterData.empty() && !(c.lastWasData)) Check(!satisfied(c.afterData.back()));
    // ... and a read that brought data ended the wait only when it completed the reply.
    if (c.lastWasData) Check(satisfied(got));
    g_connection = nullptr;
    return 0;
}
