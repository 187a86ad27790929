// SPDX-License-Identifier: Apache-2.0
#include "commands/character_cut.h"

#include <algorithm>
#include <cstdint>

namespace tavex {
namespace {
constexpr std::uint8_t kDoubleByteFloor = 0xA0;
}

// Goes by parity: if one of 14 bytes lies below the floor, the other 13 cannot all form pairs, so
// the cut splits one.
bool CutSplitsCharacter(std::string_view beforeCut) {
    const auto singles = std::count_if(beforeCut.begin(), beforeCut.end(),
                                       [](char c) { return static_cast<std::uint8_t>(c) < kDoubleByteFloor; });
    return singles % 2 != 0;
}

}  // namespace tavex
