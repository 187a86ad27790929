// SPDX-License-Identifier: Apache-2.0
// A fake card that opens its own connection to the library's card server from its own
// loopback address, as a real card dials in: it reads the greeting, answers it (or not),
// and answers the frames that follow as a script says, keeping each frame and when it
// came. The server listens on every address, so the card dials its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/card_connection.h"

namespace tavex::test {

// How a card answers one frame.
enum class CardAnswer {
    AtOnce,
    Late,      // the card's late time after the frame came
    Twice,     // two answers at once
    InPieces,  // the answer in two writes 5 ms apart
    Never,
};

class DialInCard {
public:
    // frame: 0 for the first frame after the greeting.
    using Script = std::function<CardAnswer(int frame)>;
    // Deadline for things that normally take a few milliseconds.
    static constexpr int kWaitMs = 3000;

    explicit DialInCard(std::string ip);
    ~DialInCard();
    DialInCard(const DialInCard&) = delete;
    DialInCard& operator=(const DialInCard&) = delete;

    const std::string& Ip() const { return ip_; }

    // One try at connecting to the server's `port`.
    Dialled Connect(std::uint16_t port);
    // Connects (trying again while the server is not listening yet), reads the greeting
    // and, if asked, answers it. False when no whole greeting came.
    bool Join(std::uint16_t port, bool answerGreeting = true);
    // The greeting the last Join read.
    const Bytes& Greeting() const { return greeting_; }

    // Up to `count` bytes, for as long as the time allows.
    Bytes Read(std::size_t count, int timeoutMs = kWaitMs);
    void Send(const Bytes& bytes);
    void HangUp();
    // True when the server closed this card's connection within the time.
    bool SeesEndOfConnection(int timeoutMs = kWaitMs);

    // From now on, on a thread of its own, each frame (one per receive) is answered as
    // `script` says, a Late answer lateMs after its frame came. Reading goes on
    // meanwhile, so arrival times are when the bytes came.
    void AnswerFrames(Script script, int lateMs = 0);
    // Every frame answered delayMs after it came.
    void AnswerFrames(int delayMs);
    // The next frame answered at once, and no more; waited for kWaitMs at most.
    void AnswerNextFrame();
    // Until AnswerNextFrame's frame was answered (or given up).
    void WaitAnswered();
    void StopAnswering();

    // What each receive brought, and when (steady clock, ms).
    std::vector<Bytes> Frames();
    std::vector<std::int64_t> Arrivals();

private:
    // frameLimit < 0: until stopped or the connection ends.
    void Answer(Script script, int lateMs, int frameLimit);
    void Serve(const Script& script, int lateMs, int frameLimit);

    std::string ip_;
    std::uint32_t address_;
    CardConnection connection_;
    Bytes greeting_;
    int stop_ = -1;  // an eventfd, readable once the answering thread is to end
    std::thread answering_;
    std::mutex framesLock_;
    std::vector<Bytes> frames_;
    std::vector<std::int64_t> arrivals_;
};

}  // namespace tavex::test
