// SPDX-License-Identifier: Apache-2.0
#include "call_trace.h"

#include "framereader/trace_line.h"
#include "tavex_binding.h"

CallTrace::~CallTrace() { detach(); }

namespace {

// The library keeps one callback for the process: the trace that set it last.
const CallTrace* g_installed = nullptr;

}  // namespace

bool CallTrace::attach(const TavexBinding& binding) {
    detach();
    set_ = TAVEX_EXPORT(binding, SetTraceCallback);
    if (!set_) return false;
    set_(&CallTrace::OnEvent, this);
    g_installed = this;
    return true;
}

void CallTrace::detach() {
    // Once it returns no callback runs or will start: this object may go. A callback
    // another window installed since stays.
    if (set_ && g_installed == this) {
        set_(nullptr, nullptr);
        g_installed = nullptr;
    }
    set_ = nullptr;
}

void TAVEX_CALL CallTrace::OnEvent(const TavexTraceEvent* event, void* context) {
    auto* self = static_cast<CallTrace*>(context);
    if (!event || !self) return;
    // Read on the worker thread, inside the call: the bytes are valid only now. Nothing
    // may leave this callback into the library.
    try {
        const QString line = QString::fromStdString(framereader::TraceLine(*event));
        std::lock_guard lock(self->mutex_);
        self->lines_ << line;
        if (event->kind == TAVEX_TRACE_WRITTEN && event->bytes && event->length > 0) {
            self->frames_.push_back({event->line, {event->bytes, event->bytes + event->length}});
        }
    } catch (...) {
    }
}

QStringList CallTrace::takeLines() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

std::vector<TracedFrame> CallTrace::takeFrames() {
    std::lock_guard lock(mutex_);
    return std::exchange(frames_, {});
}
