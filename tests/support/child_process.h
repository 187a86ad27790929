// SPDX-License-Identifier: Apache-2.0
// A program started by a test or benchmark: its output read through a pipe (or sent to
// files or /dev/null), waited for by what it prints or by its end, stopped by its
// process id. The one way the tests start another program.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavex::test {

class ChildProcess {
public:
    enum class Output {
        OnePipe,   // standard output and error together, read as output()
        TwoPipes,  // apart: output() and errors()
        Files,     // written to outFile and errFile
        Discard,   // /dev/null
    };
    struct Options {
        // "NAME=value" entries that replace the environment; unset: this process's own.
        std::optional<std::vector<std::string>> environment;
        Output output = Output::OnePipe;
        std::string outFile, errFile;  // Output::Files
        // Descriptors of this process the program gets under other numbers: {ours, its}.
        std::vector<std::pair<int, int>> descriptors;
        bool searchPath = false;  // argv[0] looked up on PATH
    };

    explicit ChildProcess(std::vector<std::string> argv) : ChildProcess(std::move(argv), Options{}) {}
    ChildProcess(std::vector<std::string> argv, const Options& options);
    // A program still running is killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    // -1 once it has ended (or never started).
    pid_t pid() const { return pid_; }

    // Reads the output until it holds `text`; false when the output ends or the time passes.
    bool WaitFor(const std::string& text, int timeoutMs = 10000);

    // Waits for the program to end by itself: its exit code, 128 + the signal that ended
    // it, or -1 while it still runs when the time is up (or when it never started).
    int WaitExit(int timeoutMs = 10000);
    // The signal that ended it, 0 when it exited (or still runs).
    int termSignal() const { return signal_; }

    // Sends `signal` and waits up to graceMs for the end; a program still running then is
    // killed (and -1 returned). Its exit code as WaitExit gives it.
    int Stop(int signal = SIGTERM, int graceMs = 10000);

    // What it printed so far: standard output, with standard error unless TwoPipes.
    std::string output();
    // Its standard error (TwoPipes).
    std::string errors();

private:
    // Reads what came and notes the program's end; false when nothing happened in time.
    bool Pump(int timeoutMs);
    void Drain();
    void Reap(int flags);
    void Kill();

    pid_t pid_ = -1;
    bool started_ = false;
    int pidfd_ = -1;  // readable once the program ended
    int out_ = -1;
    int err_ = -1;
    int exit_ = -1;
    int signal_ = 0;
    std::string outText_;
    std::string errText_;
};

// A program run to its end.
struct ProgramRun {
    int status = -1;  // as ChildProcess::WaitExit gives it; -1 also when it was killed at the time limit
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Runs `argv` to its end with both outputs apart (through pipes, or the files that
// options name); killed after timeoutMs.
ProgramRun RunToEnd(std::vector<std::string> argv, ChildProcess::Options options = {}, int timeoutMs = 120000);

// The whole of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace tavex::test
