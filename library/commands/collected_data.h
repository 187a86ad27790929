// SPDX-License-Identifier: Apache-2.0
// Collected data: a real-time value text tagged with a type number.
//   typeNo | 00 | extra1<<4|extra1 | extra2<<4|extra3 | length | text
#pragma once

#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// The length travels in one byte, so values over 255 bytes are refused (nothing).
std::optional<FrameRecord> EncodeCollectedValue(std::string_view text, int typeNo, int extra1, int extra2, int extra3);

}  // namespace tavex
