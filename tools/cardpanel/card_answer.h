// SPDX-License-Identifier: Apache-2.0
// The bytes a card answers a frame with, for the shape the frame asked for: a standard
// reply (FE 5C 4B 89 ..., the status as its one payload byte) to a standard frame, a short
// one (FE 97 00 06 ...) to an RS485 or bar-screen frame, FE addr 00 06 99 73 to a short
// voice frame. Written byte by byte, without the library, for the stand-in card of the
// tavex command's preview; the virtual card's own answers are checked against them.
#pragma once

#include <cstdint>
#include <vector>

#include "cardpanel/card_reading.h"

namespace cardpanel {

// The status that accepts: "O" for voice, "1" for everything else.
std::uint8_t AcceptStatus(const ReplyShape& shape);

// Nothing for a shape that asks for no answer.
std::vector<std::uint8_t> AnswerBytes(const ReplyShape& shape, std::uint8_t status);

}  // namespace cardpanel
