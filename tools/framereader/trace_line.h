// SPDX-License-Identifier: Apache-2.0
// One readable line for each event of the library's trace (SetTraceCallback): the time,
// the line and its far end, the bytes in hex and what they mean, as the frame reader
// reads them. The tavex command writes these lines to standard error, the gateway to its
// log.
#pragma once

#include <string>

#include "tavex.h"

namespace framereader {

// "12:03:04.123 udp 192.168.0.231:8800 > fe5c4b89...ffff  0x51 start playing"
std::string TraceLine(const TavexTraceEvent& event);

}  // namespace framereader
