// SPDX-License-Identifier: Apache-2.0
#include <pthread.h>

#include "platform/platform.h"

namespace tavex::platform {

ThreadSlot::ThreadSlot(Cleanup cleanup) {
    pthread_key_t key;
    valid_ = pthread_key_create(&key, cleanup) == 0;
    key_ = valid_ ? static_cast<std::uintptr_t>(key) : 0;
}

// pthread_key_delete runs no clean-ups, so none can call into unloaded code.
ThreadSlot::~ThreadSlot() {
    if (valid_) pthread_key_delete(static_cast<pthread_key_t>(key_));
}

void* ThreadSlot::get() const { return valid_ ? pthread_getspecific(static_cast<pthread_key_t>(key_)) : nullptr; }

void ThreadSlot::set(void* value) {
    if (valid_) pthread_setspecific(static_cast<pthread_key_t>(key_), value);
}

}  // namespace tavex::platform
