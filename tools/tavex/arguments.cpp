// SPDX-License-Identifier: Apache-2.0
#include "arguments.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>

#include "command_line.h"

namespace tavexcli {

// Turns the words after a subcommand into checked option values and positionals. The constructor
// runs Declare, CLI11's parse and Collect in that order; a caller that parses a larger command
// line itself puts Declare and Collect around its own parse. Declare keeps a borrowed pointer to
// the app, and Collect copies the results out and drops it, so the app must live until Collect has
// run. Text, Int and IntList read just those copies, and a mistake comes out as UsageError.
Arguments::Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& known, bool offerHelp) {
    CLI::App app;
    app.set_help_flag(offerHelp ? "-h,--help" : "");
    Declare(app, known);
    // CLI11 reads the words last to first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        helpAsked_ = true;
        // The app is a local that ends with this constructor, so the pointer is dropped here too;
        // a later Collect then returns at once instead of reading dead options.
        app_ = nullptr;
        return;
    } catch (const CLI::ParseError& e) {
        throw UsageError(UsageMessage(e));
    }
    Collect();
}

void Arguments::Declare(CLI::App& app, const std::vector<OptionSpec>& known) {
    app_ = &app;
    declared_.clear();
    // Unknown words are collected and refused in Collect, in the command's own words.
    app.allow_extras();
    for (const auto& spec : known) {
        CLI::Option* option = spec.takesValue ? app.add_option("--" + spec.name) : app.add_flag("--" + spec.name);
        // Given twice is refused in Collect rather than one of the values taken silently.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        declared_.push_back({spec, option});
    }
    positionalWords_ = std::make_shared<std::vector<std::string>>();
    app.add_option("ARGUMENTS", *positionalWords_);
}

void Arguments::Collect() {
    if (app_ == nullptr) return;
    if (const std::string leftOver = tavextools::LeftOverOf(*app_); !leftOver.empty()) throw UsageError(leftOver);
    values_.clear();
    for (const auto& [spec, option] : declared_) {
        const auto& given = option->results();
        if (given.empty()) continue;
        if (given.size() > 1) throw UsageError("--" + spec.name + " given twice");
        // A flag given a value ("--json=1") shows the value in place of CLI11's "true".
        if (!spec.takesValue && given[0] != "true") throw UsageError("--" + spec.name + " takes no value");
        values_[spec.name] = spec.takesValue ? given[0] : "";
    }
    positionals_ = *positionalWords_;
    app_ = nullptr;
}

std::string UsageMessage(const std::exception& parseError) {
    // The header only forward-declares CLI11 types, so callers pass a std::exception and the real
    // type is recovered here; any other exception keeps its own text.
    if (const auto* e = dynamic_cast<const CLI::ParseError*>(&parseError)) return tavextools::RefusalOf(*e);
    return parseError.what();
}

std::string Arguments::Text(const std::string& name, const std::string& fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

int ParseInt(const std::string& text, int low, int high, const std::string& what) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // "12x" leaves end at the x and is refused. Empty text needs its own test, because strtol
    // would give 0 with end already at the terminator. A leading minus stays allowed, for ranges
    // that go below zero.
    if (text.empty() || *end != '\0' || errno == ERANGE || text[0] == ' ' || text[0] == '+') {
        throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    }
    // The comparison is made on the long, before the cast, so a value that passes is sure to fit
    // an int.
    if (value < low || value > high) {
        throw UsageError(what + " must be " + std::to_string(low) + ".." + std::to_string(high) + ", not " + text);
    }
    return static_cast<int>(value);
}

int Arguments::Int(const std::string& name, int fallback, int low, int high) const {
    const auto it = values_.find(name);
    // The fallback is returned as it is, without a check against low..high.
    return it == values_.end() ? fallback : ParseInt(it->second, low, high, "--" + name);
}

std::vector<int> Arguments::IntList(const std::string& name, std::vector<int> fallback,
                                    const std::vector<ArgumentRange>& ranges) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = it->second.find(',', start);
        // For "1,2" this cuts "1" and then "2"; in the last round comma is npos, and substr stops
        // at the end of the text. "1,,2" gives an empty middle part, which ParseInt refuses.
        parts.push_back(it->second.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != fallback.size()) {
        throw UsageError("--" + name + " takes " + std::to_string(fallback.size()) + " numbers joined by \",\"");
    }
    std::vector<int> values;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Values beyond the last range reuse it, which is how the overload with a single low and
        // high covers a list of any length. ranges must hold at least one entry.
        const ArgumentRange& r = ranges[i < ranges.size() ? i : ranges.size() - 1];
        values.push_back(ParseInt(parts[i], r.low, r.high,
                                  "--" + name + (parts.size() > 1 ? " value " + std::to_string(i + 1) : "")));
    }
    return values;
}

std::vector<int> Arguments::IntList(const std::string& name, std::vector<int> fallback, int low, int high) const {
    return IntList(name, std::move(fallback), std::vector<ArgumentRange>{{"", "", low, high, false, 0}});
}

void Arguments::ExpectPositionals(std::size_t low, std::size_t high, const char* what) const {
    if (positionals_.size() < low) throw UsageError(std::string("missing ") + what);
    // With high = 1 and two words given, positionals_[1] is the first word too many, and the
    // message names it.
    if (positionals_.size() > high) throw UsageError("unexpected argument \"" + positionals_[high] + "\"");
}

}  // namespace tavexcli
