// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavex {

// Splits at every separator. Two adjacent separators give an empty element; a trailing
// separator adds none; an empty text or separator gives no element.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

}  // namespace tavex
