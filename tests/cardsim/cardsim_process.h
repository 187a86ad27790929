// SPDX-License-Identifier: Apache-2.0
// Runs tavex-cardsim as a child process for a test: its own directory for the events and
// state files, started and waited for ("ready" on its output), stopped by its PID.
#pragma once

#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace cardsim::test {

class CardSimProcess {
public:
    // Starts the card with `args` plus --events/--state files of its own; "{dir}" in an
    // argument stands for the card's own directory.
    explicit CardSimProcess(std::vector<std::string> args, bool withFiles = true)
        : dir_(MakeDirectory()), process_(Command(dir_, std::move(args), withFiles)) {}

    ~CardSimProcess() {
        Stop();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    CardSimProcess(const CardSimProcess&) = delete;
    CardSimProcess& operator=(const CardSimProcess&) = delete;

    // Reads the card's output until it says "ready", ends, or the time-out passes.
    bool WaitReady(int timeoutMs = 5000) { return WaitFor("ready", timeoutMs); }
    bool WaitFor(const std::string& text, int timeoutMs) { return process_.WaitFor(text, timeoutMs); }

    // Waits for the card to end by itself; its exit code, or -1.
    int WaitExit(int timeoutMs = 5000) { return process_.WaitExit(timeoutMs); }

    // SIGTERM, then its exit code (0 for a clean shutdown).
    int Stop() { return process_.Stop(SIGTERM, 5000); }

    std::string output() { return process_.output(); }
    std::string events() const { return EventsFile(dir_); }
    std::string state() const { return StateFile(dir_); }
    const std::string& dir() const { return dir_; }

    static std::string ReadFile(const std::string& path) { return tavex::test::ReadWholeFile(path); }
    std::vector<std::string> EventLines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(events()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Event lines holding every one of `pieces`.
    std::vector<std::string> Events(std::initializer_list<std::string> pieces) const {
        std::vector<std::string> found;
        for (const auto& line : EventLines()) {
            bool all = true;
            for (const auto& piece : pieces) all = all && line.find(piece) != std::string::npos;
            if (all) found.push_back(line);
        }
        return found;
    }

private:
    static std::string EventsFile(const std::string& dir) { return dir + "/events.jsonl"; }
    static std::string StateFile(const std::string& dir) { return dir + "/state.json"; }

    // In the system's temporary folder ($TMPDIR where set).
    static std::string MakeDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavex-cardsim-test-XXXXXX").string();
        return mkdtemp(pattern.data()) ? pattern : "";
    }

    static std::vector<std::string> Command(const std::string& dir, std::vector<std::string> args, bool withFiles) {
        for (auto& a : args) {
            const auto at = a.find("{dir}");
            if (at != std::string::npos) a.replace(at, 5, dir);
        }
        if (withFiles) args.insert(args.end(), {"--events", EventsFile(dir), "--state", StateFile(dir)});
        args.insert(args.begin(), TAVEX_CARDSIM_PATH);
        return args;
    }

    std::string dir_;
    tavex::test::ChildProcess process_;
};

}  // namespace cardsim::test
