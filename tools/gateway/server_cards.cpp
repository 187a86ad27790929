// SPDX-License-Identifier: Apache-2.0
#include "server_cards.h"

#include <vector>

#include "tavex.h"

namespace tavexgw {

std::set<std::string> ServerCards() {
    std::vector<char> buffer(1024);
    int count = GetServerCards(buffer.data(), static_cast<int>(buffer.size()));
    // A list longer than the buffer says how long it is; it may grow again before the
    // next call, so ask until it fits.
    while (count < 0) {
        buffer.resize(static_cast<std::size_t>(-count) + 256);
        count = GetServerCards(buffer.data(), static_cast<int>(buffer.size()));
    }
    std::set<std::string> cards;
    const std::string list(buffer.data());
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) cards.insert(list.substr(start, comma - start));
        start = comma + 1;
    }
    return cards;
}

}  // namespace tavexgw
