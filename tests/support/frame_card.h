// SPDX-License-Identifier: Apache-2.0
// A UDP card on loopback that puts datagrams back together into frames and answers
// once per exchange, as a script says: a program's index and content frames are one
// exchange each; the fragments of an image group are one exchange ending with the
// fragment marked last.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_card.h"

namespace tavex::test {

class FrameCard {
public:
    // Status byte of the reply to the exchange with that 0-based number, or nothing to
    // stay silent.
    using Script = std::function<std::optional<std::uint8_t>(std::size_t exchange)>;

    explicit FrameCard(const std::string& ip, Script script = AcceptAll());

    static Script AcceptAll();
    // Every exchange is accepted except those listed (status, or nothing for silence).
    static Script Answers(std::vector<std::pair<std::size_t, std::optional<std::uint8_t>>> exceptions);

    std::vector<Bytes> Frames();
    std::size_t Exchanges();
    bool WaitForFrames(std::size_t count, int timeoutMs = 2000);

private:
    std::optional<Bytes> Take(const Bytes& datagram);

    std::mutex lock_;
    std::condition_variable changed_;
    Script script_;
    Bytes pending_;
    std::vector<Bytes> frames_;
    std::size_t exchanges_ = 0;
    FakeUdpCard card_;  // last: its thread uses everything above
};

// Payload of a standard frame (bytes 17 up to the trailer).
Bytes PayloadOf(const Bytes& frame);
bool EndsWithLastMark(const Bytes& bytes);
// The 16-bit values of a ContentRecord's trailer: sequence / item number, part count,
// part number.
struct RecordTrailer {
    int sequenceNo = 0;
    int partCount = 0;
    int partNo = 0;
};
RecordTrailer TrailerOf(const Bytes& record);

}  // namespace tavex::test
