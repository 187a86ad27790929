// SPDX-License-Identifier: Apache-2.0
// Playing image groups already stored on the card: one 13-byte payload, command
// kCommandPlayImageGroup (plain RS485 frame with kRs485PlayImageGroup on RS485 lines).
//   p2 | ~p2 | p9 == 0 | 0x50 (p1 0, p10 != 0) or 0x05 (p1 1) or 0 | 00 | p3
//   | p4 (16) | p5 (16) | p6 | p7 | p8                  (p9, p10: low bytes)
#pragma once

#include <array>

#include "protocol/frame_record.h"

namespace tavex {

// p1 .. p10 in the order the host passes them.
FrameRecord PlayImageGroupPayload(const std::array<int, 10>& p);

}  // namespace tavex
