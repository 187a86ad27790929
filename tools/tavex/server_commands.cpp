// SPDX-License-Identifier: Apache-2.0
// Commands about the card server itself rather than one card on it.
#include <algorithm>
#include <string>
#include <vector>

#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {

std::vector<std::string> ConnectedCards() {
    int size = -GetServerCards(nullptr, 0);
    for (;;) {
        std::string buffer(static_cast<std::size_t>(size > 1 ? size : 1), '\0');
        const int count = GetServerCards(buffer.data(), static_cast<int>(buffer.size()));
        if (count < 0) {
            size = -count;  // a card connected between the two calls
            continue;
        }
        buffer.resize(buffer.find('\0'));
        std::vector<std::string> cards;
        for (std::size_t start = 0; start < buffer.size();) {
            const std::size_t comma = std::min(buffer.find(',', start), buffer.size());
            cards.push_back(buffer.substr(start, comma - start));
            start = comma + 1;
        }
        return cards;
    }
}

void AddServerCommands(std::vector<Subcommand>& out) {
    // PrepareLine opens the server and waits; main lists the cards on it afterwards.
    out.push_back({"cards", "cards --server PORT [--wait MS] [--count N] [--json]",
                   "list the cards that connect to the card server",
                   "Opens the card server on PORT and waits --wait MS (default 10000) for cards to\n"
                   "connect, or until --count N of them are connected; then prints the IP address\n"
                   "of each card connected, one a line, in the order they connected. Exit status 1\n"
                   "when fewer than N connected in time or another program has the port.\n"
                   "  --server PORT        the card server's TCP port\n"
                   "  --wait MS            how long to wait for cards (default 10000)\n"
                   "  --count N            stop waiting once N cards are connected\n"
                   "  --json               print the outcome as one JSON object on standard output,\n"
                   "                       the addresses as its \"cards\" array\n",
                   {{"count", true}}, kCardServer,
                   [](const Arguments& a, const Line&) -> Send {
                       a.ExpectPositionals(0, 0, "");
                       return [] { return TAVEX_RESULT_CONFIRMED; };
                   }});
}

}  // namespace tavexcli
