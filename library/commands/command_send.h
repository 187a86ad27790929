// The last steps every immediate command shares: frame the payload, hand one frame to
// one transport, return its result. A frame that could not be built (payload too large)
// is refused with 1 and nothing is sent.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr int kLineTypeRs485 = 2;

// ip must not be null (checked by the export).
int SendPayloadNet(const char* ip, int netMode, const FrameRecord& payload, std::uint8_t command,
                   std::uint8_t subCommand = 0);

// Sends an already built frame over the serial line "COM<comPort>".
int SendFrameCom(int comPort, int baudRate, const std::optional<FrameRecord>& frame);

}  // namespace tavex
