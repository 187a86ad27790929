// SPDX-License-Identifier: Apache-2.0
// Runs the tavex command once and collects its exit status and both outputs.
#pragma once

#include <string>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "support/child_process.h"

namespace tavex::test {

struct TavexRun {
    int status = -1;  // the exit code; -1 when the command did not exit by itself
    std::string out;
    std::string err;
};

// `dir` holds the output files; `env` entries ("LANG=...") replace the environment.
inline TavexRun RunTavex(const std::vector<std::string>& args, const std::string& dir,
                         const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
    std::vector<std::string> argv = {TAVEX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.environment = env;
    options.output = ChildProcess::Output::Files;
    options.outFile = dir + "/tavex.out";
    options.errFile = dir + "/tavex.err";
    const ProgramRun ran = RunProgram(std::move(argv), options);
    return {ran.signal == 0 ? ran.status : -1, ran.out, ran.err};
}

// Frame events the card logged.
inline std::vector<std::string> Frames(const cardsim::test::CardSimProcess& card) {
    return card.Events({"\"event\":\"frame\""});
}

}  // namespace tavex::test
