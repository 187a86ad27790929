// SPDX-License-Identifier: Apache-2.0
// What the card's fields carry; the library would send only the low bits of more.
#pragma once

#include "tavex.h"

inline constexpr int kByteMax = 0xFF;
inline constexpr int kWordMax = 0xFFFF;
inline constexpr int kUidMax = TAVEX_MAX_UID;  // nine digits
