// SPDX-License-Identifier: Apache-2.0
#include "support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tavex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline (none: -1, wait without end), at least 0.
int MsLeft(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

std::optional<Clock::time_point> DeadlineIn(int timeoutMs) {
    if (timeoutMs < 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> raw;
    for (auto& s : strings) raw.push_back(s.data());
    raw.push_back(nullptr);
    return raw;
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const Options& options) {
    if (argv.empty()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    bool ready = true;
    switch (options.output) {
        case Output::OnePipe:
            ready = pipe2(outPipe, O_CLOEXEC) == 0;
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
            break;
        case Output::TwoPipes:
            ready = pipe2(outPipe, O_CLOEXEC) == 0 && pipe2(errPipe, O_CLOEXEC) == 0;
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
            posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
            break;
        case Output::Files: {
            const auto open = [&](int fd, const std::string& path) {
                posix_spawn_file_actions_addopen(&actions, fd, path.empty() ? "/dev/null" : path.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
            };
            open(1, options.outFile);
            open(2, options.errFile);
            break;
        }
        case Output::Discard:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            break;
    }
    // Each descriptor is first copied above every number one goes to, so that moving one
    // never overwrites another that is still to move.
    int floor = 3;
    for (const auto& [ours, its] : options.descriptors) floor = std::max(floor, its + 1);
    std::vector<int> copies;
    for (const auto& [ours, its] : options.descriptors) {
        const int copy = fcntl(ours, F_DUPFD_CLOEXEC, floor);
        ready = ready && copy >= 0;
        copies.push_back(copy);
        posix_spawn_file_actions_adddup2(&actions, copy, its);
    }
    if (ready) {
        auto rawArgv = CStrings(argv);
        std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
        auto rawEnvironment = CStrings(environment);
        char** env = options.environment ? rawEnvironment.data() : environ;
        const int spawned = options.searchPath ? posix_spawnp(&pid_, rawArgv[0], &actions, nullptr, rawArgv.data(), env)
                                               : posix_spawn(&pid_, rawArgv[0], &actions, nullptr, rawArgv.data(), env);
        started_ = spawned == 0;
        if (!started_) pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int& copy : copies) CloseIfOpen(copy);
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(errPipe[1]);
    if (!started_) {
        CloseIfOpen(outPipe[0]);
        CloseIfOpen(errPipe[0]);
        return;
    }
    out_ = outPipe[0];
    err_ = errPipe[0];
    // Readable at the program's end, so that waiting for it never polls; a kernel
    // without it leaves a short poll of waitpid.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) Kill();
    CloseIfOpen(pidfd_);
    CloseIfOpen(out_);
    CloseIfOpen(err_);
}

bool ChildProcess::Pump(int timeoutMs) {
    pollfd fds[3];
    int* owners[3];
    nfds_t count = 0;
    for (int* fd : {&out_, &err_}) {
        if (*fd >= 0) {
            fds[count] = {*fd, POLLIN, 0};
            owners[count++] = fd;
        }
    }
    if (pid_ > 0 && pidfd_ >= 0) {
        fds[count] = {pidfd_, POLLIN, 0};
        owners[count++] = &pidfd_;
    }
    const bool lookForTheEnd = pid_ > 0 && pidfd_ < 0;
    if (lookForTheEnd && (timeoutMs < 0 || timeoutMs > 20)) timeoutMs = 20;
    if (count == 0 && !lookForTheEnd) return false;
    const int ready = poll(count > 0 ? fds : nullptr, count, timeoutMs);
    bool happened = false;
    if (lookForTheEnd) {
        Reap(WNOHANG);
        happened = pid_ <= 0;
    }
    if (ready <= 0) return happened;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        if (owners[i] == &pidfd_) {
            Reap(WNOHANG);
            continue;
        }
        char buffer[65536];
        const ssize_t got = read(*owners[i], buffer, sizeof buffer);
        if (got > 0) {
            (owners[i] == &out_ ? outText_ : errText_).append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            CloseIfOpen(*owners[i]);  // the output's end
        }
    }
    return true;
}

void ChildProcess::Drain() {
    while (Pump(0)) {
    }
}

void ChildProcess::Reap(int flags) {
    if (pid_ <= 0) return;
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid_, &status, flags);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return;  // still running
    if (reaped == pid_) {
        if (WIFEXITED(status)) {
            exit_ = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            signal_ = WTERMSIG(status);
            exit_ = 128 + signal_;
        }
    }
    pid_ = -1;
    CloseIfOpen(pidfd_);
}

void ChildProcess::Kill() {
    kill(pid_, SIGKILL);
    Reap(0);
}

bool ChildProcess::WaitFor(const std::string& text, int timeoutMs) {
    const auto deadline = DeadlineIn(timeoutMs);
    while (outText_.find(text) == std::string::npos) {
        if (out_ < 0) return false;
        const int left = MsLeft(deadline);
        Pump(left);  // with no time left, a look without waiting
        if (left == 0) return outText_.find(text) != std::string::npos;
    }
    return true;
}

int ChildProcess::WaitExit(int timeoutMs) {
    if (!started_) return -1;
    const auto deadline = DeadlineIn(timeoutMs);
    while (pid_ > 0) {
        const int left = MsLeft(deadline);
        Pump(left);  // with no time left, a look without waiting
        if (pid_ > 0 && left == 0) return -1;
    }
    Drain();
    return exit_;
}

int ChildProcess::Stop(int signal, int graceMs) {
    if (pid_ > 0) kill(pid_, signal);
    const int code = WaitExit(graceMs);
    if (pid_ > 0) Kill();
    return code;
}

std::string ChildProcess::output() {
    Drain();
    return outText_;
}

std::string ChildProcess::errors() {
    Drain();
    return errText_;
}

ProgramRun RunToEnd(std::vector<std::string> argv, ChildProcess::Options options, int timeoutMs) {
    if (options.output != ChildProcess::Output::Files) options.output = ChildProcess::Output::TwoPipes;
    ProgramRun run;
    ChildProcess program(std::move(argv), options);
    if (!program.started()) return run;
    run.status = program.WaitExit(timeoutMs);
    if (program.pid() > 0) program.Stop(SIGKILL, -1);  // over the time limit
    run.signal = program.termSignal();
    if (options.output == ChildProcess::Output::Files) {
        run.out = ReadWholeFile(options.outFile);
        run.err = ReadWholeFile(options.errFile);
    } else {
        run.out = program.output();
        run.err = program.errors();
    }
    return run;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tavex::test
