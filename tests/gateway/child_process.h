// SPDX-License-Identifier: Apache-2.0
// A program started for a test: its standard output and error read through one pipe,
// waited for by what it prints, stopped by its process id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tavex::test {

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
    }
    ~ChildProcess() {
        Stop(SIGKILL);
        if (output_ >= 0) close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Reads the output until it holds `text`, the program ends, or the time passes.
    bool WaitFor(const std::string& text, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (text_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
        }
        return true;
    }

    // Waits for the program to end by itself; its exit code, 128 + signal, or -1.
    int WaitExit(int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0 && !eof_ && std::chrono::steady_clock::now() < deadline) ReadSome(50);
        if (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, eof_ ? 0 : WNOHANG);
            if (r != pid_) return -1;
            pid_ = -1;
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exit_;
    }

    // Sends the signal and collects the exit; a program that does not end is killed.
    int Stop(int signal = SIGTERM) {
        if (pid_ <= 0) return exit_;
        kill(pid_, signal);
        const int code = WaitExit();
        if (pid_ > 0) {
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

private:
    bool ReadSome(int timeoutMs) {
        if (output_ < 0 || eof_) return false;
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

    pid_t pid_ = -1;
    int output_ = -1;
    int exit_ = -1;
    bool eof_ = false;
    std::string text_;
};

}  // namespace tavex::test
