// SPDX-License-Identifier: Apache-2.0
// The card connection server: cards open a TCP connection to the host, get greeted with
// the host's clock and are registered by their IP text for sends with net mode 3.
// OpenServer and CloseServer (the exports) are the public face of what is below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr std::size_t kGreetingAnswerBuffer = 1024;
// Pause after an accept that failed at once (out of descriptors, say), so the loop does
// not spin.
inline constexpr int kAcceptRetryPauseMs = 25;
// A card's connection that an exchange held when the server noticed bytes from it
// (Windows only, where a hang-up cannot be watched for alone) is looked at again after this.
inline constexpr int kLookAgainAfterExchangeMs = 500;

// The frame sent to a newly connected card: kCommandGreeting, payload "1#" + the 16 clock
// digits + "#050#" (42 bytes with 16 digits).
std::optional<FrameRecord> BuildServerGreeting(std::string_view clockDigits);

enum class ServerStart { Started, AlreadyServing, Failed };

// Binds and listens on the low 16 bits of port, then starts one more server thread on
// it. A port this library's servers already listen on is left to the server there.
// Failed (and no thread) when the port cannot be bound or listened on.
ServerStart StartCardServer(int port);

// Stops every server thread (waiting for each to end), closes their listening sockets
// and every registered card connection, and empties the registry.
void StopCardServers();

// Closes the connection of the card registered under the IP text and forgets it; false
// when there is none.
bool DropRegisteredCard(std::string_view ip);

// Server threads started and not yet ended.
std::size_t RunningCardServers();

// How often server threads have woken from their wait since load (an idle server does not).
std::uint64_t CardServerWakeUpsForTest();

}  // namespace tavex
