// SPDX-License-Identifier: Apache-2.0
// Runs tavex-cardsim as a child process for a test: its own directory for the events and
// state files, started and waited for ("ready" on its output), stopped by its PID.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace cardsim::test {

class CardSimProcess {
public:
    // Starts the card with `args` plus --events/--state files of its own; "{dir}" in an
    // argument stands for the card's own directory.
    explicit CardSimProcess(std::vector<std::string> args, bool withFiles = true) {
        char pattern[] = "/tmp/tavex-cardsim-test-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        for (auto& a : args) {
            const auto at = a.find("{dir}");
            if (at != std::string::npos) a.replace(at, 5, dir_);
        }
        if (withFiles) {
            args.insert(args.end(), {"--events", events(), "--state", state()});
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<std::string> argv = {TAVEX_CARDSIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        if (posix_spawn(&pid_, TAVEX_CARDSIM_PATH, &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
    }

    ~CardSimProcess() {
        Stop();
        if (output_ >= 0) close(output_);
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    CardSimProcess(const CardSimProcess&) = delete;
    CardSimProcess& operator=(const CardSimProcess&) = delete;

    // Reads the card's output until it says "ready", ends, or the time-out passes.
    bool WaitReady(int timeoutMs = 5000) { return WaitFor("ready", timeoutMs); }

    bool WaitFor(const std::string& text, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (text_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
        }
        return true;
    }

    // Waits for the card to end by itself; its exit code, or -1.
    int WaitExit(int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            // The output pipe doubles as the wait; once it has ended, only the exit is left.
            if (!ReadSome(20) && eof_) {
                waitpid(pid_, &status, 0);
                pid_ = -1;
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        while (ReadSome(0)) {
        }
        return exit_;
    }

    // SIGTERM, then its exit code (0 for a clean shutdown).
    int Stop() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        const int code = WaitExit();
        if (pid_ > 0) {  // did not stop: make sure it goes
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return code;
    }

    std::string output() {
        while (ReadSome(0)) {
        }
        return text_;
    }
    std::string events() const { return dir_ + "/events.jsonl"; }
    std::string state() const { return dir_ + "/state.json"; }
    const std::string& dir() const { return dir_; }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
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
    // One read of the output; false at its end or when nothing came in time.
    bool ReadSome(int timeoutMs) {
        if (output_ < 0) return false;
        pollfd p{output_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        text_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int output_ = -1;
    int exit_ = -1;
    bool eof_ = false;
    std::string text_;
};

}  // namespace cardsim::test
