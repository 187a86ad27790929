// SPDX-License-Identifier: Apache-2.0
// Runs the tavex command once and collects its exit status and both outputs.
#pragma once

// Kept for the tests that include them through this header.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "support/child_process.h"

namespace tavex::test {

struct TavexRun {
    int status = -1;  // the exit code; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs `program` with args; `dir` holds the output files; `env` entries ("LANG=...")
// replace the environment.
inline TavexRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.environment = env;
    options.output = ChildProcess::Output::Files;
    options.outFile = dir + "/tavex.out";
    options.errFile = dir + "/tavex.err";
    const ProgramRun ran = RunToEnd(std::move(argv), options);
    return {ran.signal == 0 ? ran.status : -1, ran.out, ran.err};
}

inline TavexRun RunTavex(const std::vector<std::string>& args, const std::string& dir,
                         const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
    return RunProgram(TAVEX_CLI_PATH, args, dir, env);
}

// Frame events the card logged.
inline std::vector<std::string> Frames(const cardsim::test::CardSimProcess& card) {
    return card.Events({"\"event\":\"frame\""});
}

}  // namespace tavex::test
