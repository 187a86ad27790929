// SPDX-License-Identifier: Apache-2.0
// The words after a subcommand: options (--name VALUE, --name=VALUE, --flag) and the
// positional arguments, checked against the options the subcommand knows. Every
// mistake raises UsageError before anything is sent.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavexcli {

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
    // words: argv after the subcommand. "--" ends the options, so texts may start with "-".
    Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& known);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::string Text(const std::string& name, const std::string& fallback) const;
    // A decimal integer within low..high; the fallback when the option is absent.
    int Int(const std::string& name, int fallback, int low, int high) const;
    // count integers joined by ",", each within low..high.
    std::vector<int> IntList(const std::string& name, std::vector<int> fallback, int low, int high) const;

    const std::vector<std::string>& Positionals() const { return positionals_; }
    // Every option given, by name; flags have an empty value.
    const std::map<std::string, std::string>& Options() const { return values_; }
    // Between low and high positionals; `what` names the missing ones in the message.
    void ExpectPositionals(std::size_t low, std::size_t high, const char* what) const;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> positionals_;
};

// A decimal integer in low..high, or UsageError naming `what` (also for description files).
int ParseInt(const std::string& text, int low, int high, const std::string& what);

}  // namespace tavexcli
