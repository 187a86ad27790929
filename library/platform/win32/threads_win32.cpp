// SPDX-License-Identifier: Apache-2.0
#include "platform/platform.h"
#include "platform/win32/win32_headers.h"

namespace tavex::platform {

// Fiber-local storage: its callback runs when a thread ends, and FlsFree runs it for every
// thread still holding a value, so nothing is left to call into an unloaded DLL.
ThreadSlot::ThreadSlot(Cleanup cleanup) {
    const DWORD index = FlsAlloc(cleanup);
    valid_ = index != FLS_OUT_OF_INDEXES;
    key_ = valid_ ? index : 0;
}

ThreadSlot::~ThreadSlot() {
    if (valid_) FlsFree(static_cast<DWORD>(key_));
}

void* ThreadSlot::get() const { return valid_ ? FlsGetValue(static_cast<DWORD>(key_)) : nullptr; }

void ThreadSlot::set(void* value) {
    if (valid_) FlsSetValue(static_cast<DWORD>(key_), value);
}

}  // namespace tavex::platform
