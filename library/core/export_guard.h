// SPDX-License-Identifier: Apache-2.0
// Nothing may cross the library boundary but a result: every export runs its work
// through one of these guards.
#pragma once

#include <utility>

namespace tavex {

template <typename Work>
int Guarded(int failureResult, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return failureResult;
    }
}

template <typename Work>
void GuardedVoid(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (...) {
    }
}

}  // namespace tavex
