// SPDX-License-Identifier: Apache-2.0
// The int every sending export returns: the public header's result names, used by
// the library under shorter names.
#pragma once

#include "tavex.h"

namespace tavex::SendResult {

inline constexpr int Confirmed = TAVEX_RESULT_CONFIRMED;
inline constexpr int Failed = TAVEX_RESULT_FAILED;
inline constexpr int NoReply = TAVEX_RESULT_NO_REPLY;
inline constexpr int Refused = TAVEX_RESULT_REFUSED;               // status "2"
inline constexpr int RefusedOther = TAVEX_RESULT_REFUSED_STATUS3;  // status "3" (network only)

}  // namespace tavex::SendResult
