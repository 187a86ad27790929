// SPDX-License-Identifier: Apache-2.0
#include "trace_listener.h"

#include <mutex>

namespace tavexcli {
namespace {

struct Listener {
    std::mutex lock;
    TracePrinter printer = nullptr;
    std::function<void(std::size_t)> sent;
    std::size_t written = 0;
    std::size_t callStart = 0;  // what was written before this call's first attempt
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

// Runs inside the library's call, on its thread; calls nothing of the library's.
void TAVEX_CALL OnEvent(const TavexTraceEvent* event, void*) {
    Listener& l = TheListener();
    std::lock_guard<std::mutex> hold(l.lock);
    if (l.printer != nullptr) l.printer(*event);
    if (!l.sent) return;
    if (event->kind == TAVEX_TRACE_ATTEMPT) {
        // A later attempt sends the call's frames again.
        if (event->attempt <= 1)
            l.callStart = l.written;
        else
            l.written = l.callStart;
    } else if (event->kind == TAVEX_TRACE_WRITTEN) {
        l.sent(++l.written);
    }
}

// Called without the listener's lock: the library waits for a running callback.
void Listen(bool on) { SetTraceCallback(on ? &OnEvent : nullptr, nullptr); }

}  // namespace

void PrintTrace(TracePrinter printer) {
    {
        std::lock_guard<std::mutex> hold(TheListener().lock);
        TheListener().printer = printer;
    }
    Listen(true);
}

FrameCounter::FrameCounter(std::function<void(std::size_t)> sent) {
    bool printing = false;
    {
        std::lock_guard<std::mutex> hold(TheListener().lock);
        TheListener().sent = std::move(sent);
        TheListener().written = TheListener().callStart = 0;
        printing = TheListener().printer != nullptr;
    }
    if (!printing) Listen(true);
}

FrameCounter::~FrameCounter() {
    bool printing = false;
    {
        std::lock_guard<std::mutex> hold(TheListener().lock);
        TheListener().sent = nullptr;
        printing = TheListener().printer != nullptr;
    }
    if (!printing) Listen(false);
}

}  // namespace tavexcli
