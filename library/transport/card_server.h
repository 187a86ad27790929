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

inline constexpr int kServerBacklog = 5;
inline constexpr std::size_t kGreetingAnswerBuffer = 1024;
// Pause after an accept that failed at once (out of descriptors, say), so the loop does
// not spin.
inline constexpr int kAcceptRetryPauseMs = 25;

// The frame sent to a newly connected card: kCommandGreeting, payload "1#" + the 16 clock
// digits + "#050#" (42 bytes with 16 digits).
std::optional<FrameRecord> BuildServerGreeting(std::string_view clockDigits);

// Binds and listens on the low 16 bits of port, then starts one more server thread on
// it. false (and no thread) when the port cannot be bound or listened on.
bool StartCardServer(int port);

// Stops every server thread (waiting for each to end), closes their listening sockets
// and every registered card connection, and empties the registry.
void StopCardServers();

// Server threads started and not yet ended.
std::size_t RunningCardServers();

// An exchange with a registered card ended: the servers watch its connection again.
void WakeCardServers();

// How often server threads have woken from their wait since load (an idle server does not).
std::uint64_t CardServerWakeUpsForTest();

}  // namespace tavex
