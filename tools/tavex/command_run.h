// SPDX-License-Identifier: Apache-2.0
// Runs one subcommand from its words and returns the outcome without printing it: the
// tavex command and the card gateway both carry out commands this way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "line_selection.h"
#include "outcome.h"
#include "subcommand.h"

namespace tavexcli {

// The subcommand of that name, or nullptr.
const Subcommand* FindSubcommand(const std::string& name);

// The options a subcommand's words may hold: its own and the line's, or with a fixed
// line its own and --json.
std::vector<OptionSpec> KnownOptions(const Subcommand& s, bool fixedLine);

// How a parsed subcommand runs.
struct RunContext {
    // Empty: the words chose the line and its settings, as on the command line. Set: the
    // caller has chosen it and set up the library.
    std::optional<Line> fixedLine;
    // Draw the progress of calls of several frames on standard error.
    bool progress = false;
    // After a result 1, find out what failed on the line (the system's error, the
    // address or device) for the message.
    bool explainFailures = false;
};

// With `fixedLine` empty, the words choose the line and its settings as on the command
// line. With a fixed line, the caller has chosen it and set up the library: the words
// may hold only the subcommand's own options and arguments. When the words ask for
// --help (command line only), nothing is run and `helpAsked` is set.
Outcome RunSubcommand(const std::string& name, const std::vector<std::string>& words,
                      const std::optional<Line>& fixedLine = std::nullopt, bool* helpAsked = nullptr);

// The same for words already parsed (args from KnownOptions(s, context.fixedLine)).
Outcome RunParsed(const Subcommand& s, const Arguments& args, const RunContext& context);

// The outcome of words that could not be parsed: 64 with why.
Outcome UsageOutcome(const Subcommand& s, const std::string& why);

}  // namespace tavexcli
