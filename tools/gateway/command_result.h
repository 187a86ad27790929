// SPDX-License-Identifier: Apache-2.0
// The result a gateway publishes for a command: the object `tavex --json` prints for it
// (command, line, result, meaning, message), with the command's id and client, the card,
// the gateway, a short name for the result and the milliseconds it took. Results the
// gateway gives without reaching the card have names of their own.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "outcome.h"

namespace tavexgw {

// Not carried out, try again later: the card's queue was full.
inline constexpr int kResultBusy = 75;
// Not carried out: expired, the gateway was stopping, or the card left it first.
inline constexpr int kResultNotCarriedOut = 69;
// May or may not have been carried out: its gateway went away while it ran.
inline constexpr int kResultLost = 76;

// "confirmed", "no-reply", "bad-arguments", ... for a library result or exit status.
const char* ResultName(int status);

// One result object, its fields in the order they are built.
using Result = nlohmann::ordered_json;

struct ResultHeader {
    std::string id;      // empty when the command had none
    std::string client;  // empty when the command named none
    std::string card;
    std::string gateway;
};

// The outcome of carrying the command out: the object tavex --json prints, the command's
// id, client, card and gateway and the result's name and time added to it.
Result OutcomeResult(const ResultHeader& header, const tavexcli::Outcome& outcome, double ms);

// A result given without carrying the command out: `name` is "busy", "expired",
// "shutting-down", "moved", "lost" or "bad-arguments".
Result GatewayResult(const ResultHeader& header, const std::string& command, const char* name, int result,
                             const std::string& message);

}  // namespace tavexgw
