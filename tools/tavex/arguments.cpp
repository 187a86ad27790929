// SPDX-License-Identifier: Apache-2.0
#include "arguments.h"

#include <cerrno>
#include <cstdlib>

namespace tavexcli {

Arguments::Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& known) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            positionals_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word.substr(2);
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const OptionSpec* option = nullptr;
        for (const auto& k : known) {
            if (k.name == name) option = &k;
        }
        if (option == nullptr) throw UsageError("unknown option --" + name);
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= words.size()) throw UsageError("--" + name + " needs a value");
            value = words[++i];
        } else if (!option->takesValue && inlineValue) {
            throw UsageError("--" + name + " takes no value");
        }
        if (values_.count(name) != 0) throw UsageError("--" + name + " given twice");
        values_[name] = value;
    }
}

std::string Arguments::Text(const std::string& name, const std::string& fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

int ParseInt(const std::string& text, int low, int high, const std::string& what) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || text[0] == ' ' || text[0] == '+') {
        throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    }
    if (value < low || value > high) {
        throw UsageError(what + " must be " + std::to_string(low) + ".." + std::to_string(high) + ", not " + text);
    }
    return static_cast<int>(value);
}

int Arguments::Int(const std::string& name, int fallback, int low, int high) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : ParseInt(it->second, low, high, "--" + name);
}

std::vector<int> Arguments::IntList(const std::string& name, std::vector<int> fallback, int low, int high) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = it->second.find(',', start);
        values.push_back(ParseInt(it->second.substr(start, comma - start), low, high, "--" + name));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != fallback.size()) {
        throw UsageError("--" + name + " takes " + std::to_string(fallback.size()) + " numbers joined by \",\"");
    }
    return values;
}

void Arguments::ExpectPositionals(std::size_t low, std::size_t high, const char* what) const {
    if (positionals_.size() < low) throw UsageError(std::string("missing ") + what);
    if (positionals_.size() > high) throw UsageError("unexpected argument \"" + positionals_[high] + "\"");
}

}  // namespace tavexcli
