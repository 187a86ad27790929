// SPDX-License-Identifier: Apache-2.0
// tavex: sends one command to an LED controller card from a shell script.
//
//   tavex SUBCOMMAND [line] [options] [arguments]
//
// The exit status is the library's result (0 confirmed, 1 failed, 2 no reply, 3 and 4
// refused), 64 for bad arguments, 65 / 66 for an unusable input file; nothing is sent
// unless every argument was accepted.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_run.h"
#include "completion.h"
#include "framereader/trace_line.h"
#include "gbk_text.h"
#include "line_selection.h"
#include "outcome.h"
#include "preview_command.h"
#include "subcommand.h"
#include "tavex.h"
#include "trace_listener.h"

namespace {

using namespace tavexcli;

void PrintOverview(std::FILE* to) {
    std::fprintf(to,
                 "usage: tavex SUBCOMMAND [line] [options] [arguments]\n"
                 "Sends one command to an LED display controller card.\n\nSubcommands:\n");
    for (const auto& s : Subcommands()) std::fprintf(to, "  %-14s %s\n", s.name.c_str(), s.summary.c_str());
    std::fprintf(to,
                 "\n%s\n"
                 "Texts are taken in the locale's encoding (UTF-8) and sent in GBK.\n"
                 "Exit status: 0 confirmed, 1 failed without a usable answer, 2 no reply, 3 and 4\n"
                 "the card refused, 64 bad arguments, 65 bad description file, 66 unreadable file.\n"
                 "--trace writes every frame and answer of the call to standard error: the time,\n"
                 "the line, the bytes in hex and what they mean.\n"
                 "'tavex SUBCOMMAND --help' (or -h) describes a subcommand; 'tavex --completion bash'\n"
                 "and 'tavex --completion zsh' print the shell completion.\n",
                 LineOptionsHelp());
}

void PrintHelp(const Subcommand& s) {
    // A command on the card server alone names its few options itself.
    std::printf("usage: tavex %s\n%s\n%s", s.synopsis.c_str(), s.details.c_str(),
                s.lines == kCardServer ? "" : LineOptionsHelp());
}

// --json anywhere among the options (before "--") also shapes how refusals are reported.
bool WantsJson(const std::vector<std::string>& words) {
    for (const auto& w : words) {
        if (w == "--") return false;
        if (w == "--json") return true;
    }
    return false;
}

// The command line: the top level (help, version, completion) and every subcommand with
// its options, parsed in one go.
class CommandLine {
public:
    CommandLine() {
        app_.set_help_flag("-h,--help");
        app_.require_subcommand(0, 1);
        version_ = app_.add_flag("--version");
        completion_ = app_.add_option("--completion");
        for (const auto& s : Subcommands()) {
            CLI::App* sub = app_.add_subcommand(s.name, s.summary);
            sub->set_help_flag("-h,--help");
            arguments_[s.name].Declare(*sub, KnownOptions(s, false));
        }
        help_ = app_.add_subcommand("help", "describe a subcommand");
        helpTopic_ = help_->add_option("SUBCOMMAND");
    }

    int Run(int argc, char** argv) {
        const std::vector<std::string> words(argv + 1, argv + argc);
        if (words.empty()) {
            PrintOverview(stderr);
            return kExitUsage;
        }
        try {
            app_.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            if (const Subcommand* s = Parsed()) {
                PrintHelp(*s);
            } else {
                PrintOverview(stdout);
            }
            return 0;
        } catch (const CLI::ParseError& e) {
            return Refuse(words, e);
        }
        if (version_->count() != 0) {
            std::printf("tavex %d.%d.%d\n", TAVEX_VERSION_MAJOR, TAVEX_VERSION_MINOR, TAVEX_VERSION_PATCH);
            return 0;
        }
        if (completion_->count() != 0) return PrintCompletion(completion_->results()[0]);
        if (help_->parsed()) return Help();
        const Subcommand* s = Parsed();
        if (s == nullptr) {
            PrintOverview(stderr);
            return kExitUsage;
        }
        const bool json = WantsJson(words);
        Arguments& args = arguments_.at(s->name);
        RunContext context;
        context.progress = ::isatty(STDERR_FILENO) == 1;
        context.explainFailures = true;
        Outcome outcome;
        try {
            args.Collect();
            outcome = RunParsed(*s, args, context);
        } catch (const UsageError& e) {
            outcome = UsageOutcome(*s, e.what());
        }
        return Report(outcome, json);
    }

private:
    const Subcommand* Parsed() const {
        for (const CLI::App* sub : app_.get_subcommands()) {
            if (const Subcommand* s = FindSubcommand(sub->get_name())) return s;
        }
        return nullptr;
    }

    int Help() const {
        if (helpTopic_->count() == 0) {
            PrintOverview(stdout);
            return 0;
        }
        const std::string topic = helpTopic_->results()[0];
        if (const Subcommand* s = FindSubcommand(topic)) {
            PrintHelp(*s);
            return 0;
        }
        std::fprintf(stderr, "tavex: unknown subcommand \"%s\"\n", topic.c_str());
        return kExitUsage;
    }

    int PrintCompletion(const std::string& shell) const {
        const std::string script = CompletionScript(shell);
        if (script.empty()) {
            std::fprintf(stderr, "tavex: --completion takes bash or zsh, not \"%s\"\n", shell.c_str());
            return kExitUsage;
        }
        std::fputs(script.c_str(), stdout);
        return 0;
    }

    // A command line CLI11 could not read: within a subcommand it is that subcommand's
    // refusal (with --json its outcome object); before one, the command's own.
    int Refuse(const std::vector<std::string>& words, const CLI::ParseError& e) const {
        if (const Subcommand* s = Parsed()) return Report(UsageOutcome(*s, UsageMessage(e)), WantsJson(words));
        const std::string& first = words[0];
        std::string why;
        if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && first.compare(0, 1, "-") != 0) {
            why = "unknown subcommand \"" + first + "\" (tavex --help lists them)";
        } else if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
            why = "unknown option " + first.substr(0, first.find('=')) + " (tavex --help lists the subcommands)";
        } else {
            why = UsageMessage(e);
        }
        Outcome outcome;
        outcome.status = kExitUsage;
        outcome.message = why;
        return Report(outcome, WantsJson(words));
    }

    CLI::App app_{"Sends one command to an LED display controller card.", "tavex"};
    CLI::Option* version_ = nullptr;
    CLI::Option* completion_ = nullptr;
    CLI::App* help_ = nullptr;
    CLI::Option* helpTopic_ = nullptr;
    // One per subcommand, declared on its CLI11 app; a map keeps each in place.
    std::map<std::string, Arguments> arguments_;
};

}  // namespace

// --trace anywhere among the options (before "--") writes every frame and answer of the
// call to standard error; it is taken out before the options are read.
static bool TakeTrace(std::vector<char*>& words) {
    for (auto w = words.begin() + 1; w != words.end() && std::string(*w) != "--"; ++w) {
        if (std::string(*w) == "--trace") {
            words.erase(w);
            return true;
        }
    }
    return false;
}

static void PrintTraceLine(const TavexTraceEvent& event) {
    std::fprintf(stderr, "%s\n", framereader::TraceLine(event).c_str());
}

int main(int argc, char** argv) {
    UseLocaleEncoding();
    try {
        std::vector<char*> words(argv, argv + argc);
        if (TakeTrace(words)) PrintTrace(&PrintTraceLine);
        if (words.size() > 1 && std::string(words[1]) == "preview") return RunPreview({words.begin() + 2, words.end()});
        CommandLine commandLine;
        return commandLine.Run(static_cast<int>(words.size()), words.data());
    } catch (...) {
        std::fprintf(stderr, "tavex: internal error\n");
        return kExitSoftware;
    }
}
