// SPDX-License-Identifier: Apache-2.0
// Commands about the card server itself rather than one card on it.
#include <string>
#include <vector>

#include "server_card_list.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {

// Provides the command that lists the cards on the card server, and the lookup of their addresses.
// The command's prepare step only checks that no positional was given; the Send it returns makes
// no library call and reports success, because the waiting and the listing happen around it.
std::vector<std::string> ConnectedCards() { return tavextools::ServerCards(); }

void AddServerCommands(std::vector<Subcommand>& out) {
    // PrepareLine opens the server and waits; main lists the cards on it afterwards.
    out.push_back({"cards",
                   "cards --server PORT [--wait MS] [--count N] [--json]",
                   "list the cards that connect to the card server",
                   "Opens the card server on PORT and waits --wait MS (default 10000) for cards to\n"
                   "connect, or until --count N of them are connected; then prints the IP address\n"
                   "of each card connected, one a line, in the order they connected. Exit status 1\n"
                   "when fewer than N connected in time or another program has the port.\n"
                   "  --server PORT        the card server's TCP port\n"
                   "  --wait MS            how long to wait for cards (default 10000)\n"
                   "  --count N            stop waiting once N cards are connected\n"
                   "  --json               print the outcome as one JSON object on standard output,\n"
                   "                       the addresses as its \"cards\" array\n"
                   "  -h, --help           this help\n",
                   {{"count", true}},
                   kCardServer,
                   [](const Arguments& a, const Line&) -> Send {
                       // Zero to zero positionals: a stray word is refused here, before there is a
                       // Send to run.
                       a.ExpectPositionals(0, 0, "");
                       // This Send carries an empty FramePlan, so SendWithProgress would run it
                       // without drawing a bar.
                       return [] { return TAVEX_RESULT_CONFIRMED; };
                   }});
}

}  // namespace tavexcli
