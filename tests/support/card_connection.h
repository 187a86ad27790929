// SPDX-License-Identifier: Apache-2.0
// One dial-in card's connection to the library's card server, the part every fake card
// that dials in shares: opened from the card's own loopback address (any port), the
// server's 42-byte greeting told apart from the frames that follow it, answers written
// whole. Plain sockets, none of the library's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/fake_card.h"

namespace tavex::test {

// What the server sends first on every connection.
inline constexpr std::size_t kGreetingSize = 42;

// The answer to the greeting and to every frame a card accepts: status "1".
const Bytes& AcceptedAnswer();

// The host-order address of dotted IPv4 text; 0 for text that is none.
std::uint32_t ParseIpv4(const std::string& dotted);

enum class Dialled { Connected, UnderWay, Refused, TimedOut, Failed };
enum class Received { Data, TimedOut, Closed, Failed };

class CardConnection {
public:
    CardConnection() = default;
    ~CardConnection() { Close(); }
    CardConnection(CardConnection&& other) noexcept;
    CardConnection& operator=(CardConnection&& other) noexcept;
    CardConnection(const CardConnection&) = delete;
    CardConnection& operator=(const CardConnection&) = delete;

    // Closes what it had and connects from `from` to `to`:`port`, waiting up to
    // timeoutMs; with 0 it returns at once, UnderWay while the handshake goes on.
    Dialled Dial(std::uint32_t from, std::uint32_t to, std::uint16_t port, int timeoutMs);
    void Close();
    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // One receive of at most `size` bytes (their number in `got`) within timeoutMs.
    Received Receive(std::uint8_t* into, std::size_t size, std::size_t& got, int timeoutMs);
    // Writes all of `bytes`, waiting up to timeoutMs for room; false when it could not.
    bool Send(const std::uint8_t* bytes, std::size_t size, int timeoutMs);
    bool Send(const Bytes& bytes, int timeoutMs) { return Send(bytes.data(), bytes.size(), timeoutMs); }

    // The greeting comes first on a connection; what follows it are frames, one per
    // receive (the server writes a frame whole and waits for its answer).
    bool greeted() const { return greetingBytes_ >= kGreetingSize; }
    std::size_t greetingMissing() const { return greeted() ? 0 : kGreetingSize - greetingBytes_; }
    // Counts a receive's bytes toward the greeting; true when they complete it.
    bool TakeGreeting(std::size_t bytes);

private:
    int fd_ = -1;
    std::size_t greetingBytes_ = 0;
};

}  // namespace tavex::test
