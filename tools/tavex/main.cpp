// SPDX-License-Identifier: Apache-2.0
// tavex: sends one command to an LED controller card from a shell script.
//
//   tavex SUBCOMMAND [line] [options] [arguments]
//
// The exit status is the library's result (0 confirmed, 1 failed, 2 no reply, 3 and 4
// refused), 64 for bad arguments, 65 / 66 for an unusable input file; nothing is sent
// unless every argument was accepted.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_run.h"
#include "gbk_text.h"
#include "line_selection.h"
#include "outcome.h"
#include "subcommand.h"
#include "framereader/trace_line.h"
#include "tavex.h"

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
                 "'tavex SUBCOMMAND --help' describes a subcommand.\n",
                 LineOptionsHelp());
}

void PrintHelp(const Subcommand& s) {
    // A command on the card server alone names its few options itself.
    std::printf("usage: tavex %s\n%s\n%s", s.synopsis.c_str(), s.details.c_str(),
                s.lines == kCardServer ? "" : LineOptionsHelp());
}

// --trace anywhere among the options (before "--") writes every frame and answer of the
// call to standard error; it is taken out before the subcommand reads its options.
bool TakeTrace(std::vector<std::string>& words) {
    for (auto w = words.begin(); w != words.end() && *w != "--"; ++w) {
        if (*w == "--trace") {
            words.erase(w);
            return true;
        }
    }
    return false;
}

void TAVEX_CALL PrintTrace(const TavexTraceEvent* event, void*) {
    std::fprintf(stderr, "%s\n", framereader::TraceLine(*event).c_str());
}

// --json anywhere among the options (before "--") also shapes how refusals are reported.
bool WantsJson(const std::vector<std::string>& words) {
    for (const auto& w : words) {
        if (w == "--") return false;
        if (w == "--json") return true;
    }
    return false;
}

int Run(const std::vector<std::string>& words) {
    if (words.empty()) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::string& first = words[0];
    if (first == "-h" || first == "--help" || first == "help") {
        if (words.size() > 1) {
            if (const Subcommand* s = FindSubcommand(words[1])) {
                PrintHelp(*s);
                return 0;
            }
            std::fprintf(stderr, "tavex: unknown subcommand \"%s\"\n", words[1].c_str());
            return kExitUsage;
        }
        PrintOverview(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("tavex %d.%d.%d\n", TAVEX_VERSION_MAJOR, TAVEX_VERSION_MINOR, TAVEX_VERSION_PATCH);
        return 0;
    }

    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (TakeTrace(rest)) SetTraceCallback(&PrintTrace, nullptr);
    const bool json = WantsJson(rest);
    bool helpAsked = false;
    const Outcome outcome = RunSubcommand(first, rest, std::nullopt, &helpAsked);
    if (helpAsked) {
        PrintHelp(*FindSubcommand(first));
        return 0;
    }
    return Report(outcome, json);
}

}  // namespace

int main(int argc, char** argv) {
    UseLocaleEncoding();
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        return Run(words);
    } catch (...) {
        std::fprintf(stderr, "tavex: internal error\n");
        return kExitSoftware;
    }
}
