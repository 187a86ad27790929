// The int every sending export returns.
#pragma once

namespace tavex::SendResult {

inline constexpr int Confirmed = 0;     // the card confirmed the command
inline constexpr int Failed = 1;        // no usable answer, refused arguments, internal error
inline constexpr int NoReply = 2;       // the last receive timed out / the serial read failed
inline constexpr int Refused = 3;       // status "2"
inline constexpr int RefusedOther = 4;  // status "3" (network only)

}  // namespace tavex::SendResult
