// SPDX-License-Identifier: Apache-2.0
// What a card's answer says and how the library judges it. The two kinds of line judge
// alike-looking bytes differently (a network line checks the reply command byte and
// maps status "3" to 4; a serial line ignores the command byte, takes "O" for every
// command and maps "3" to 1), so the reader is told which line the answer came over.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace framereader {

enum class LineKind { Network, Serial };

struct AnswerReading {
    std::string form;  // "standard", "short", "voice-short" or "unknown"
    int command = -1;  // standard: the reply command byte; short: the code it answers
    int status = -1;   // the status byte, -1 when the answer is too short to hold it
    // The library's result for this answer: 0, 1, 3 or 4; kNotRecognised when it lets
    // the next attempt run (network), kResultSoFar when it stops with the result of
    // the attempts before (a network reply with an unlisted status).
    int result = kNotRecognised;
    std::string judgement;  // "confirmed", "refused (status 2)", "not recognised", ...
    std::string summary;    // one readable line

    static constexpr int kNotRecognised = -1;
    static constexpr int kResultSoFar = -2;
};

AnswerReading ReadAnswer(std::span<const std::uint8_t> answer, LineKind line);

}  // namespace framereader
