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

// With `fixedLine` empty, the words choose the line and its settings as on the command
// line. With a fixed line, the caller has chosen it and set up the library: the words
// may hold only the subcommand's own options and arguments. When the words ask for
// --help (command line only), nothing is run and `helpAsked` is set.
Outcome RunSubcommand(const std::string& name, const std::vector<std::string>& words,
                      const std::optional<Line>& fixedLine = std::nullopt, bool* helpAsked = nullptr);

}  // namespace tavexcli
