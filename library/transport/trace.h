// SPDX-License-Identifier: Apache-2.0
// What the host's trace callback (SetTraceCallback) is told. A call opens a TraceCall on
// its thread; the few places that write and read a line report their bytes to it, and
// it hands them on with the line, the peer and the attempt. While no callback is set
// every report costs one relaxed atomic load and nothing else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tavex.h"

namespace tavex::trace {

namespace detail {
extern std::atomic<bool> on;
}

inline bool On() { return detail::on.load(std::memory_order_relaxed); }

// Sets (or, with a null callback, clears) the host's callback; waits until no call of the
// callback it replaces is running.
void SetCallback(TavexTraceCallback callback, void* context);

// One call of an export, on its thread, from construction to Finished. Calls do not nest;
// a TraceCall made while another is open on the thread reports nothing.
class TraceCall {
public:
    TraceCall(int line, std::string_view peer);
    ~TraceCall();
    TraceCall(const TraceCall&) = delete;
    TraceCall& operator=(const TraceCall&) = delete;

    void Attempt(int attempt);
    void TimedOut(int milliseconds);
    // Reports the call's result and returns it.
    int Finished(int result);

    int line() const { return line_; }
    const char* peer() const { return peer_; }
    int attempt() const { return attempt_; }

private:
    bool open_ = false;
    int line_ = 0;
    char peer_[80];  // no allocation: a call may run where memory is short; set when open
    int attempt_ = 0;
};

// What the lines report, to the TraceCall open on the thread (nothing when none is).
void Written(const std::uint8_t* bytes, std::size_t count);
void TimedOut(int milliseconds);
void Read(const std::uint8_t* bytes, std::size_t count, const char* note = "");
void Note(const char* note);

}  // namespace tavex::trace
