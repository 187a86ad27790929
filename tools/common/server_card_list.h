// SPDX-License-Identifier: Apache-2.0
// The cards connected to this process's card server, as GetServerCards lists them:
// their IP texts in the order they connected. One reading of that list for every tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavex.h"

namespace tavextools {

// "a,b,c" to its parts; an empty list has none.
inline std::vector<std::string> SplitServerCards(std::string_view list) {
    std::vector<std::string> cards;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        if (comma > start) cards.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return cards;
}

// Asks until the list fits: a card may connect between asking the size and the list.
inline std::vector<std::string> ServerCards() {
    int size = -GetServerCards(nullptr, 0);
    for (;;) {
        std::string buffer(static_cast<std::size_t>(size > 1 ? size : 1), '\0');
        const int count = GetServerCards(buffer.data(), static_cast<int>(buffer.size()));
        if (count < 0) {
            size = -count;
            continue;
        }
        buffer.resize(buffer.find('\0'));
        return SplitServerCards(buffer);
    }
}

}  // namespace tavextools
