// SPDX-License-Identifier: Apache-2.0
// Queue-calling lines: one call line for a counter display, its colours set by control
// bytes inside the text (1F red, 1E green, 0A yellow).
//   window | 00 | 9 + T + 2F | 00 | 53 | 00 | stopTime | [1D] first colour | text | [1C]
//   | check >> 4 (sign copied) | check & 0F          (check = XOR of the bytes before)
#pragma once

#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// Nothing when the length byte would overflow (9 + T + 2F > 255).
std::optional<FrameRecord> EncodeLineUp(std::string_view text, int stopTime, int colour, int windowNo, int flash);

// The part of the text a display of charsPerPage double-byte characters a page shows on
// its last page, never starting inside a double-byte character. Nothing for an empty
// text or charsPerPage <= 0.
std::optional<std::string_view> LastPage(std::string_view text, int charsPerPage);

}  // namespace tavex
