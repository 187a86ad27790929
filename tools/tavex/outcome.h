// What an invocation ends with: the exit status, a one-line meaning on standard error
// when it is not 0, and with --json one object on standard output.
#pragma once

#include <string>

namespace tavexcli {

struct Outcome {
    std::string command;
    std::string line;     // Line::Describe(), empty when the line was never chosen
    int status = 0;       // the library's result, or 64..70 for the command's own refusals
    std::string message;  // why, when the command knows more than the result says
};

// The meaning of a library result or exit status, one line.
const char* Meaning(int status);

// The one JSON object --json prints, without the line end.
std::string OutcomeJson(const Outcome& outcome);

// Prints the outcome and returns its status.
int Report(const Outcome& outcome, bool json);

}  // namespace tavexcli
