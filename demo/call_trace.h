// SPDX-License-Identifier: Apache-2.0
// The library's trace (SetTraceCallback), when the loaded library offers it: every frame
// a call of the window writes and every answer it reads, told on the worker thread while
// the call runs, kept here until the call is over and then shown under the call in the
// call log, each line read by the shared frame reader. The frames written are kept too,
// for the panel preview.
#pragma once

#include <QStringList>

#include <cstdint>
#include <mutex>
#include <vector>

#include "tavex.h"

class TavexBinding;

struct TracedFrame {
    int line = 0;  // TAVEX_LINE_...
    std::vector<std::uint8_t> bytes;
};

class CallTrace {
public:
    CallTrace() = default;
    ~CallTrace();
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    // Starts tracing through the loaded library; false when it offers no trace.
    bool attach(const TavexBinding& binding);
    // Stops it, unless another trace was started since (the library keeps one callback
    // per process); call between calls only (the library waits for a callback under way).
    void detach();
    bool attached() const { return set_ != nullptr; }

    // What was told since the last take: readable lines, and the frames written.
    QStringList takeLines();
    std::vector<TracedFrame> takeFrames();

private:
    static void TAVEX_CALL OnEvent(const TavexTraceEvent* event, void* context);

    decltype(&::SetTraceCallback) set_ = nullptr;
    std::mutex mutex_;
    QStringList lines_;
    std::vector<TracedFrame> frames_;
};
