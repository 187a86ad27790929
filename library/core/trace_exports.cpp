// SPDX-License-Identifier: Apache-2.0
// The trace export: a host's callback learns of every frame and answer on every line.
#include "core/export_guard.h"
#include "tavex.h"
#include "transport/trace.h"

TAVEX_API int TAVEX_CALL SetTraceCallback(TavexTraceCallback callback, void* context) {
    tavex::GuardedVoid([&] { tavex::trace::SetCallback(callback, context); });
    return 0;
}
