// SPDX-License-Identifier: Apache-2.0
#include "call_trace.h"

#include "framereader/trace_line.h"
#include "tavex_binding.h"

CallTrace::~CallTrace() { detach(); }

bool CallTrace::attach(const TavexBinding& binding) {
    detach();
    set_ = TAVEX_EXPORT(binding, SetTraceCallback);
    if (set_) set_(&CallTrace::OnEvent, this);
    return set_ != nullptr;
}

void CallTrace::detach() {
    // Once it returns no callback runs or will start: this object may go.
    if (set_) set_(nullptr, nullptr);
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
