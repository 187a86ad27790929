// SPDX-License-Identifier: Apache-2.0
// The words after a subcommand: options (--name VALUE, --name=VALUE, --flag) and the
// positional arguments, read by CLI11 and checked against the options the subcommand
// knows. Every mistake raises UsageError before anything is sent.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "argument_ranges.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavexcli {

using tavextools::ArgumentRange;
using tavextools::CommandRangeOf;
using tavextools::RangeOf;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file the command reads is unusable: 66 cannot be read, 65 its content is wrong
// (sysexits' EX_NOINPUT and EX_DATAERR). Nothing is sent either.
struct InputError : std::runtime_error {
    InputError(int code, const std::string& message) : std::runtime_error(message), exitCode(code) {}
    int exitCode;
};
inline constexpr int kExitUsage = 64;
inline constexpr int kExitDataError = 65;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitSoftware = 70;

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takesValue;
};

class Arguments {
public:
    Arguments() = default;
    // Parses words (argv after the subcommand) on their own. "--" ends the options, so
    // texts may start with "-". With offerHelp, -h and --help ask for help (HelpAsked).
    Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& known, bool offerHelp = false);

    // The same in two steps, for a command line that holds every subcommand: declare the
    // options on the subcommand's CLI11 app, let the whole command line be parsed, then
    // take what this subcommand was given (UsageError for what CLI11 lets through).
    void Declare(CLI::App& app, const std::vector<OptionSpec>& known);
    void Collect();

    bool HelpAsked() const { return helpAsked_; }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::string Text(const std::string& name, const std::string& fallback) const;
    // A decimal integer within low..high; the fallback when the option is absent.
    int Int(const std::string& name, int fallback, int low, int high) const;
    int Int(const std::string& name, int fallback, const ArgumentRange& range) const {
        return Int(name, fallback, range.low, range.high);
    }
    // Integers joined by ",", one for each range (and as many as the fallback has).
    std::vector<int> IntList(const std::string& name, std::vector<int> fallback,
                             const std::vector<ArgumentRange>& ranges) const;
    std::vector<int> IntList(const std::string& name, std::vector<int> fallback, int low, int high) const;

    const std::vector<std::string>& Positionals() const { return positionals_; }
    // Every option given, by name; flags have an empty value.
    const std::map<std::string, std::string>& Options() const { return values_; }
    // Between low and high positionals; `what` names the missing ones in the message.
    void ExpectPositionals(std::size_t low, std::size_t high, const char* what) const;

private:
    struct Declared {
        OptionSpec spec;
        CLI::Option* option;
    };
    CLI::App* app_ = nullptr;
    std::vector<Declared> declared_;
    // Where CLI11 puts the positional words (on the heap, so a moved Arguments keeps it).
    std::shared_ptr<std::vector<std::string>> positionalWords_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positionals_;
    bool helpAsked_ = false;
};

// A decimal integer in low..high, or UsageError naming `what` (also for description files).
int ParseInt(const std::string& text, int low, int high, const std::string& what);
inline int ParseInt(const std::string& text, const ArgumentRange& range, const std::string& what) {
    return ParseInt(text, range.low, range.high, what);
}

// Why CLI11 refused a command line, in the words of the command's other refusals.
std::string UsageMessage(const std::exception& parseError);

}  // namespace tavexcli
