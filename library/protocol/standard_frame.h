// SPDX-License-Identifier: Apache-2.0
// The standard controller frame: 17-byte header, payload, FF FF.
//   0  FE 5C 4B 89      magic
//   4  payload + 19     total length, 32-bit little-endian
//   8  command, 9 sub-command, 10..12 zero (multimedia: reserved bytes of its own)
//   13 payload length   32-bit little-endian
//   17 payload, then FF FF
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr int kFrameOverhead = 19;
inline constexpr int kMaxPayload = kFrameCapacity - kFrameOverhead;  // 2981

// Nothing when the payload is over 2981 bytes or overflowed while it was built.
std::optional<FrameRecord> BuildFrame(const FrameRecord& payload, std::uint8_t command, std::uint8_t subCommand,
                                      const std::array<std::uint8_t, 3>& reserved = {});

}  // namespace tavex
