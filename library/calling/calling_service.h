// SPDX-License-Identifier: Apache-2.0
// Process-wide state of the calling-service family: window geometry, how texts appear,
// and the windows written to. Unlocked: hosts call the family from one thread at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "calling/call_log.h"
#include "tavex.h"

namespace tavex {

// Result codes of the family besides the serial reply's 0..3.
inline constexpr int kCallingOk = TAVEX_RESULT_CONFIRMED;
inline constexpr int kCallingLineNotOpen = TAVEX_RESULT_LINE_NOT_OPEN;
inline constexpr int kCallingNotSent = TAVEX_RESULT_NOT_SENT;

inline constexpr int kLedTypeWindow = 2;  // the only LED type that acts

struct ShowStyle {
    std::int32_t Speed = 1;          // 0 fastest .. 7 slowest
    std::int32_t StayTime = 1;       // units of 5 s; 255 static
    std::int32_t LoopCount = 65535;  // 65535: for ever
    // 0 at once; 1 at once, next text flashes (pending); 2 in from the right; 4 from the top.
    std::int32_t EffectMode = 0;
    std::int32_t Alignment = 0;  // 0 left, 1 centred, 2 right
};

inline constexpr std::int32_t kEffectFlashPending = 1;
inline constexpr std::int32_t kEffectFromRight = 2;
inline constexpr std::int32_t kEffectFromTop = 4;

struct CallingServiceState {
    std::int32_t ModuleCount = 8;  // 16-pixel modules across one window display
    ShowStyle Style;
    std::vector<std::int32_t> WindowList;  // LED numbers written to, first use order
};

CallingServiceState& CallingService();

// Text bytes one block carries: 2 x ModuleCount - 2.
inline std::int64_t WindowTextBytes(std::int32_t moduleCount) { return 2 * static_cast<std::int64_t>(moduleCount) - 2; }

// Runs one export's work: an exception is logged as "exception" with its message and
// gives `failure` as it stands at that moment (some exports' failure code depends on how
// far they got). Nothing escapes.
template <typename Work>
int CallingGuarded(const int& failure, Work&& work) noexcept {
    try {
        return work();
    } catch (const std::exception& error) {
        WriteCallLog("exception", error.what());
        return failure;
    } catch (...) {
        return failure;
    }
}

}  // namespace tavex
