// SPDX-License-Identifier: Apache-2.0
// What a newly greeted card sends before it is registered: its answer to the greeting (a
// standard frame), perhaps in pieces, perhaps after line noise. The card is registered
// once the whole answer is in, so that no piece of it is ever taken for the answer to a
// command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavex {

class GreetingAnswer {
public:
    enum class State {
        Waiting,  // no whole answer yet
        Whole,    // the answer is in; whatever came after it is no one's
        TooMuch,  // more noise than any card sends: stop reading for it
    };

    // Bytes read away before an answer (a frame start that announces no answer-sized
    // frame counts as noise too).
    static constexpr std::size_t kNoiseLimit = std::size_t{4} << 20;

    State Take(std::span<const std::uint8_t> bytes);
    State state() const { return state_; }

    // The start of an answer still waiting for its rest: when the card is registered
    // without its whole answer (its time ran out), the rest is skipped as an answer owed.
    std::span<const std::uint8_t> Started() const { return held_; }

private:
    void Settle();

    std::vector<std::uint8_t> held_;  // from a possible start of the answer on
    std::size_t readAway_ = 0;
    State state_ = State::Waiting;
};

}  // namespace tavex
