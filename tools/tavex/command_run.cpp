// SPDX-License-Identifier: Apache-2.0
#include "command_run.h"

#include <exception>

#include "failure_report.h"
#include "progress_bar.h"
#include "tavex.h"

namespace tavexcli {

// Runs one subcommand from its name and words and reports the result as an Outcome. RunSubcommand
// looks up the entry, parses the words against KnownOptions and hands over to RunParsed, which
// settles the line, prepares the send and carries it out. A fixed line given by the caller changes
// several steps: the line options and help are not offered, the subcommand must allow kNetwork,
// and PrepareLine is skipped.
const Subcommand* FindSubcommand(const std::string& name) {
    for (const auto& s : Subcommands()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// With a fixed line the options that select a line are left out, so the words cannot name another
// one; --json is still accepted.
std::vector<OptionSpec> KnownOptions(const Subcommand& s, bool fixedLine) {
    std::vector<OptionSpec> known = s.options;
    if (fixedLine) {
        known.push_back({"json", false});
    } else {
        known.insert(known.end(), LineOptionSpecs().begin(), LineOptionSpecs().end());
    }
    return known;
}

Outcome UsageOutcome(const Subcommand& s, const std::string& why) {
    Outcome outcome;
    outcome.command = s.name;
    outcome.status = kExitUsage;
    outcome.message = why + "; see tavex " + s.name + " --help";
    return outcome;
}

Outcome RunSubcommand(const std::string& name, const std::vector<std::string>& words,
                      const std::optional<Line>& fixedLine, bool* helpAsked) {
    const Subcommand* s = FindSubcommand(name);
    if (s == nullptr) {
        Outcome outcome;
        outcome.status = kExitUsage;
        outcome.message = "unknown subcommand \"" + name + "\" (tavex --help lists them)";
        return outcome;
    }
    RunContext context;
    context.fixedLine = fixedLine;
    try {
        const Arguments args(words, KnownOptions(*s, fixedLine.has_value()), !fixedLine);
        if (args.HelpAsked()) {
            if (helpAsked != nullptr) *helpAsked = true;
            Outcome outcome;
            outcome.command = s->name;
            return outcome;
        }
        return RunParsed(*s, args, context);
    } catch (const UsageError& e) {
        return UsageOutcome(*s, e.what());
    }
}

Outcome RunParsed(const Subcommand& s, const Arguments& args, const RunContext& context) {
    Outcome outcome;
    outcome.command = s.name;
    try {
        Line line;
        if (context.fixedLine) {
            line = *context.fixedLine;
            if (!(s.lines & kNetwork)) throw UsageError(s.name + " is not offered over the network");
        } else {
            line = SelectLine(args, s.name, s.lines);
        }
        outcome.line = line.Describe();
        // prepare checks the remaining arguments before PrepareLine is called, so a wrong option
        // ends the run before the line is set up or anything is sent.
        const Send send = s.prepare(args, line);
        // A fixed line counts as ready, and the confirmed status only opens the way to the send
        // below, whose result replaces it. Otherwise a failed PrepareLine leaves its status and
        // message as the outcome.
        outcome.status = context.fixedLine ? TAVEX_RESULT_CONFIRMED : PrepareLine(line, outcome.message);
        if (outcome.status == TAVEX_RESULT_CONFIRMED) {
            outcome.status = context.progress && !args.Has("quiet") ? SendWithProgress(send, line) : send();
            if (outcome.status == TAVEX_RESULT_FAILED && context.explainFailures) {
                outcome.message = ExplainFailure(line);
            }
        }
        // An equality, not a mask test: a subcommand that allows other lines besides the card
        // server gets no card list. The list is also filled in when the send failed.
        if (s.lines == kCardServer) {
            outcome.listsCards = true;
            outcome.cards = ConnectedCards();
        }
    } catch (const UsageError& e) {
        // UsageOutcome builds a new Outcome, so the line description is saved first and put back,
        // for mistakes found after the line was chosen.
        const std::string line = outcome.line;
        outcome = UsageOutcome(s, e.what());
        outcome.line = line;
    } catch (const LineFailure& e) {
        outcome.status = TAVEX_RESULT_FAILED;
        outcome.message = e.what();
    } catch (const InputError& e) {
        outcome.status = e.exitCode;
        outcome.message = e.what();
    } catch (const std::exception& e) {
        // This handler has to stay last, since UsageError and InputError also derive from
        // std::exception and would lose their own exit codes here.
        outcome.status = kExitSoftware;
        outcome.message = e.what();
    }
    return outcome;
}

}  // namespace tavexcli
