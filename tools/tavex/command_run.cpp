// SPDX-License-Identifier: Apache-2.0
#include "command_run.h"

#include <exception>

#include "tavex.h"

namespace tavexcli {

const Subcommand* FindSubcommand(const std::string& name) {
    for (const auto& s : Subcommands()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

Outcome RunSubcommand(const std::string& name, const std::vector<std::string>& words,
                      const std::optional<Line>& fixedLine, bool* helpAsked) {
    Outcome outcome;
    outcome.command = name;
    const Subcommand* s = FindSubcommand(name);
    if (s == nullptr) {
        outcome.command.clear();
        outcome.status = kExitUsage;
        outcome.message = "unknown subcommand \"" + name + "\" (tavex --help lists them)";
        return outcome;
    }
    try {
        std::vector<OptionSpec> known = s->options;
        if (fixedLine) {
            known.push_back({"json", false});
        } else {
            known.insert(known.end(), LineOptionSpecs().begin(), LineOptionSpecs().end());
        }
        const Arguments args(words, known);
        if (!fixedLine && args.Has("help")) {
            if (helpAsked != nullptr) *helpAsked = true;
            return outcome;
        }
        Line line;
        if (fixedLine) {
            line = *fixedLine;
            if (!(s->lines & kNetwork)) throw UsageError(s->name + " is not offered over the network");
        } else {
            line = SelectLine(args, s->name, s->lines);
        }
        outcome.line = line.Describe();
        const Send send = s->prepare(args, line);
        outcome.status = fixedLine ? TAVEX_RESULT_CONFIRMED : PrepareLine(args, line, outcome.message);
        if (outcome.status == TAVEX_RESULT_CONFIRMED) outcome.status = send();
        if (s->lines == kCardServer) {
            outcome.listsCards = true;
            outcome.cards = ConnectedCards();
        }
    } catch (const UsageError& e) {
        outcome.status = kExitUsage;
        outcome.message = std::string(e.what()) + "; see tavex " + s->name + " --help";
    } catch (const InputError& e) {
        outcome.status = e.exitCode;
        outcome.message = e.what();
    } catch (const std::exception& e) {
        outcome.status = kExitSoftware;
        outcome.message = e.what();
    }
    return outcome;
}

}  // namespace tavexcli
