// SPDX-License-Identifier: Apache-2.0
// The tools read their command lines with CLI11; these put what it refuses in the words
// of the tools' other refusals ("--ip needs a value", "unknown option --colour").
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tavextools {

// Why CLI11 refused a command line.
inline std::string RefusalOf(const CLI::ParseError& error) {
    const std::string what = error.what();
    // "--ip: 1 required TEXT missing": the option's value is missing.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && what.compare(0, 2, "--") == 0) {
        return what.substr(0, what.find(':')) + " needs a value";
    }
    return what;
}

// The first word an app that allows extras left unread, refused; empty when there is
// none. ("--" itself only ends the options.)
inline std::string LeftOverOf(const CLI::App& app) {
    for (const std::string& word : app.remaining()) {
        if (word == "--") continue;
        if (word.size() > 1 && word[0] == '-') return "unknown option " + word.substr(0, word.find('='));
        return "unexpected argument \"" + word + "\"";
    }
    return "";
}

}  // namespace tavextools
