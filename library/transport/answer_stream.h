// SPDX-License-Identifier: Apache-2.0
// The answers a card sends on a connection it keeps, one told from the next, and how many
// are still owed to exchanges that stopped waiting. On a connection the card gets rounds
// of frames in order and answers each round once, in order, so a late answer is skipped
// by count instead of being taken for a later call's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "transport/net_exchange.h"

namespace tavex {

class AnswerStream {
public:
    // A round of a call's frames went out at `now`: the card owes one answer for it,
    // however many frames it held (an image group's fragments are answered once).
    void RoundSent(std::int64_t now);
    // When no frame went out since `moment`, every answer still owed is given up, and
    // with them any piece of one: a card that dropped a frame must not cost every later
    // call its answer. (Answers cannot be told apart: while calls follow each other, a
    // dropped frame and a late answer look the same, and only the late one may be waited
    // for without risk.)
    void ForgetOwedIfNothingSentSince(std::int64_t moment);
    std::size_t Owed() const { return owed_; }
    // The card was registered before the whole of its greeting answer came: the rest is
    // skipped like an answer owed.
    void OweRestOf(std::span<const std::uint8_t> started, std::int64_t now);

    // Takes what has already arrived, without waiting: whole answers pay off what earlier
    // calls are owed; one nobody is owed (a card that answered twice) is dropped, as is
    // everything when nothing is owed.
    void TakeArrived(platform::SocketHandle socket);

    // The next whole answer, copied into reply (zeros after it); waits for it until the
    // deadline. false when none came: a piece that came stays for the next call.
    bool NextAnswer(platform::SocketHandle socket, std::int64_t deadline, NetReplyBuffer& reply);

    // Tests and the fuzz target: bytes as if read from the connection.
    void Received(const std::uint8_t* bytes, std::size_t count);
    std::optional<std::size_t> WholeAnswerLength() const;

private:
    // Reads once, waiting up to timeoutMs; false when the connection gave nothing.
    bool ReadOnce(platform::SocketHandle socket, int timeoutMs);
    void TakeAnswer(std::size_t length, NetReplyBuffer* reply);

    // Received, not yet taken as an answer; holds no storage while empty (a fleet holds
    // one per card).
    std::vector<std::uint8_t> pending_;
    std::size_t owed_ = 0;
    std::int64_t lastSent_ = 0;
};

}  // namespace tavex
