// SPDX-License-Identifier: Apache-2.0
// What an invocation ends with: the exit status, a one-line meaning on standard error
// when it is not 0, what it lists on standard output, and with --json one object there
// instead.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavexcli {

struct Outcome {
    std::string command;
    std::string line;                // Line::Describe(), empty when the line was never chosen
    int status = 0;                  // the library's result, or 64..70 for the command's own refusals
    std::string message;             // why, when the command knows more than the result says
    bool listsCards = false;         // print `cards`: one a line, or "cards" with --json
    std::vector<std::string> cards;  // IP addresses of the cards connected to the server
};

// The meaning of a library result or exit status, one line.
const char* Meaning(int status);

// The one object --json prints, its fields in a fixed order.
nlohmann::ordered_json OutcomeObject(const Outcome& outcome);
// That object as text, without the line end; bytes that are not UTF-8 (a GBK text in a
// message) become U+FFFD.
std::string OutcomeJson(const Outcome& outcome);

// Prints the outcome and returns its status.
int Report(const Outcome& outcome, bool json);

}  // namespace tavexcli
