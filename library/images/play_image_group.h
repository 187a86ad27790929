// Playing image groups already stored on the card: one 13-byte payload, command 0x67
// (plain RS485 frame with code 0x35 on RS485 lines).
//   p2 | ~p2 | p9 == 0 | 0x50 (p1 0, p10 != 0) or 0x05 (p1 1) or 0 | 00 | p3
//   | p4 (16) | p5 (16) | p6 | p7 | p8                  (p9, p10: low bytes)
#pragma once

#include <array>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr std::uint8_t kCommandPlayImageGroup = 0x67;
inline constexpr std::uint8_t kRs485PlayImageGroup = 0x35;

// p1 .. p10 in the order the host passes them.
FrameRecord PlayImageGroupPayload(const std::array<int, 10>& p);

}  // namespace tavex
