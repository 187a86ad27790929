// SPDX-License-Identifier: Apache-2.0
// Runs the tavex command once and collects its exit status and both outputs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cardsim/cardsim_process.h"

namespace tavex::test {

struct TavexRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with args; `dir` holds the output files; `env` entries ("LANG=...")
// replace the environment.
inline TavexRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
    TavexRun run;
    const std::string outPath = dir + "/tavex.out";
    const std::string errPath = dir + "/tavex.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> rawArgs;
    for (auto& a : argv) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    std::vector<char*> rawEnv;
    for (auto& e : envCopy) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, rawArgs.data(), rawEnv.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = cardsim::test::CardSimProcess::ReadFile(outPath);
    run.err = cardsim::test::CardSimProcess::ReadFile(errPath);
    return run;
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
