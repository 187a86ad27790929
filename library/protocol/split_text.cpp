// SPDX-License-Identifier: Apache-2.0
#include "protocol/split_text.h"

namespace tavex {

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator would be found at position without advancing it, so the loop would never
    // end.
    if (text.empty() || separator.empty()) return parts;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = text.find(separator, position);
        if (found == std::string_view::npos) {
            parts.emplace_back(text.substr(position));
            break;
        }
        parts.emplace_back(text.substr(position, found - position));
        position = found + separator.size();
    }
    return parts;
}

}  // namespace tavex
