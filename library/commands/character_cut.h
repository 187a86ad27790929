// SPDX-License-Identifier: Apache-2.0
// Where a GBK text may be cut. Bytes from A0 up are halves of double-byte characters;
// the text is assumed to start on a character boundary.
#pragma once

#include <string_view>

namespace tavex {

// True when cutting right after `beforeCut` would split a double-byte character: the
// single bytes before the cut leave an odd number of halves, so the last byte is the
// first half of a character.
bool CutSplitsCharacter(std::string_view beforeCut);

}  // namespace tavex
