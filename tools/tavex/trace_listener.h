// SPDX-License-Identifier: Apache-2.0
// The command's one listener on the library's trace: --trace prints every event, and a
// progress bar counts the frames written. The library takes one callback; this hands
// each event to whichever of the two is on.
#pragma once

#include <cstddef>
#include <functional>

#include "tavex.h"

namespace tavexcli {

// Where --trace writes its lines: set once, before any call.
using TracePrinter = void (*)(const TavexTraceEvent& event);
void PrintTrace(TracePrinter printer);

// While one lives, `sent` learns how many frames the calls have written so far (a frame
// sent again in a later attempt of the same call counts once). Only one at a time.
class FrameCounter {
public:
    explicit FrameCounter(std::function<void(std::size_t sent)> sent);
    ~FrameCounter();
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;
};

}  // namespace tavexcli
