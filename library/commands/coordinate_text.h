// SPDX-License-Identifier: Apache-2.0
// Coordinate text: a text the card draws with its own font at x, y (network only).
//   80 | x (LE16) | y (LE16) | 00 | extra1 | extra2<<4|extra3 | T | text
#pragma once

#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// The length travels in one byte: longer texts are refused (nothing).
std::optional<FrameRecord> EncodeCoordinateText(std::string_view text, int x, int y, int extra1, int extra2,
                                                int extra3);

}  // namespace tavex
