// SPDX-License-Identifier: Apache-2.0
#include "transport/trace.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <shared_mutex>

namespace tavex::trace {

std::atomic<bool> detail::on{false};

namespace {

struct Target {
    std::shared_mutex lock;  // shared while the callback runs, exclusive to change it
    TavexTraceCallback callback = nullptr;
    void* context = nullptr;
};

Target& TheTarget() {
    static Target target;
    return target;
}

// The call open on this thread.
thread_local const TraceCall* current = nullptr;

int Clamped(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// Hands one event to the callback. Whatever the callback does, nothing of it crosses
// back into the call: the library's own code never throws through here, and a host's
// exception has no business in a C callback.
void Emit(TavexTraceEvent event) {
    const TraceCall* call = current;
    if (call == nullptr) return;
    event.line = call->line();
    event.peer = call->peer();
    event.attempt = call->attempt();
    if (event.note == nullptr) event.note = "";
    Target& target = TheTarget();
    std::shared_lock hold(target.lock);
    if (target.callback != nullptr) target.callback(&event, target.context);
}

TavexTraceEvent Event(int kind) {
    TavexTraceEvent event{};
    event.kind = kind;
    event.note = "";
    return event;
}

}  // namespace

void SetCallback(TavexTraceCallback callback, void* context) {
    Target& target = TheTarget();
    std::unique_lock hold(target.lock);
    target.callback = callback;
    target.context = context;
    detail::on.store(callback != nullptr, std::memory_order_relaxed);
}

TraceCall::TraceCall(int line, std::string_view peer) {
    if (!On() || current != nullptr) return;
    line_ = line;
    peer_[peer.copy(peer_, std::min(peer.size(), sizeof peer_ - 1))] = '\0';
    current = this;
    open_ = true;
}

TraceCall::~TraceCall() {
    if (open_) current = nullptr;
}

void TraceCall::Attempt(int attempt) {
    if (!open_) return;
    attempt_ = attempt;
    Emit(Event(TAVEX_TRACE_ATTEMPT));
}

void TraceCall::TimedOut(int milliseconds) {
    if (open_) trace::TimedOut(milliseconds);
}

int TraceCall::Finished(int result) {
    if (!open_) return result;
    TavexTraceEvent event = Event(TAVEX_TRACE_RESULT);
    event.result = result;
    Emit(event);
    return result;
}

void Written(const std::uint8_t* bytes, std::size_t count) {
    if (!On()) return;
    TavexTraceEvent event = Event(TAVEX_TRACE_WRITTEN);
    event.bytes = bytes;
    event.length = Clamped(count);
    Emit(event);
}

void TimedOut(int milliseconds) {
    if (!On()) return;
    TavexTraceEvent event = Event(TAVEX_TRACE_TIMED_OUT);
    event.milliseconds = milliseconds;
    Emit(event);
}

void Read(const std::uint8_t* bytes, std::size_t count, const char* note) {
    if (!On()) return;
    TavexTraceEvent event = Event(TAVEX_TRACE_READ);
    event.bytes = bytes;
    event.length = Clamped(count);
    event.note = note;
    Emit(event);
}

void Note(const char* note) {
    if (!On()) return;
    TavexTraceEvent event = Event(TAVEX_TRACE_NOTE);
    event.note = note;
    Emit(event);
}

}  // namespace tavex::trace
