// SPDX-License-Identifier: Apache-2.0
// The habits a shell user expects of the command: -h wherever --help works, host names,
// --local ADDR:0, a progress bar on a terminal only, a result 1 that says what failed
// where, and shell completion.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_address.h"
#include "cli/tavex_run.h"
#include "support/test_images.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

// Standard error on a terminal (a pseudo-terminal the test reads), the rest as RunTavex.
TavexRun RunTavexOnTerminal(const std::vector<std::string>& args) {
    TavexRun run;
    int terminal = -1;
    int device = -1;
    if (openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, device, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    std::vector<std::string> argv = {TAVEX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::string lang = "LANG=C.UTF-8";
    char* env[] = {lang.data(), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, TAVEX_CLI_PATH, &actions, nullptr, raw.data(), env) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(device);
    // Read until the program's end closes the terminal's other side (EIO on Linux).
    char buffer[4096];
    for (ssize_t n; started && (n = read(terminal, buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
    close(terminal);
    int status = 0;
    if (started && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

TEST(TavexHabits, ShortHelpWhereverLongHelpWorks) {
    TempDir dir;
    const TavexRun overview = RunTavex({"-h"}, dir.Path(""));
    EXPECT_EQ(overview.status, 0);
    EXPECT_EQ(overview.out, RunTavex({"--help"}, dir.Path("")).out);
    for (const char* name : {"play", "text", "images", "cards"}) {
        const TavexRun longHelp = RunTavex({name, "--help"}, dir.Path(""));
        for (const std::vector<std::string>& asked :
             {std::vector<std::string>{name, "-h"}, {"help", name}, {name, "--ip", "127.201.0.250", "-h"}}) {
            const TavexRun help = RunTavex(asked, dir.Path(""));
            EXPECT_EQ(help.status, 0) << asked[0] << " " << asked[1];
            EXPECT_EQ(help.out, longHelp.out) << asked[0] << " " << asked[1];
            EXPECT_EQ(help.out.rfind(std::string("usage: tavex ") + name, 0), 0u) << help.out;
        }
    }
}

TEST(TavexHabits, AfterTheOptionsADashIsText) {
    const std::string ip = CliAddress();
    CardSimProcess card({"--address", ip});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const TavexRun run = RunTavex({"text", "--ip", ip, "--timeout", "1000", "--", "-h"}, card.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    card.Stop();
    bool sent = false;
    for (const auto& frame : Frames(card)) sent = sent || frame.find("\"text\":\"-h\"") != std::string::npos;
    EXPECT_TRUE(sent) << CardSimProcess::ReadFile(card.events());
}

// "localhost" is resolved before the call, on both ends: the card at its address, and the
// source with port 0, which the system chooses (so never the fixed 8801).
TEST(TavexHabits, HostNamesAndASourcePortTheSystemChooses) {
    CardSimProcess card({"--address", kLocalhostCard});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const TavexRun run = RunTavex(
        {"text", "--ip", "localhost", "--local", "localhost:0", "--timeout", "1000", "--json", "AB"}, card.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"line\":\"udp 127.0.0.1\""), std::string::npos) << run.out;
    card.Stop();
    const auto frames = Frames(card);
    ASSERT_EQ(frames.size(), 1u) << CardSimProcess::ReadFile(card.events());
    EXPECT_NE(frames[0].find("\"text\":\"AB\""), std::string::npos) << frames[0];
    EXPECT_EQ(frames[0].find(":" + std::to_string(8801) + "\""), std::string::npos) << frames[0];
}

// Frames of an image group of 256 x 128 pixels in full colour: 12,288 bytes of planes.
constexpr int kGroupFrames = 6;

TEST(TavexHabits, ProgressOfSeveralFramesOnATerminalOnly) {
    const std::string ip = CliAddress();
    CardSimProcess card({"--address", ip});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const auto bmp = EncodeBmp(TestImage(256, 128, kBlack));
    const std::string image = card.dir() + "/big.bmp";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    const std::vector<std::string> group = {"images", "--ip",     ip,    "--timeout",     "1000", "--width",
                                            "256",    "--height", "128", "--colour-mode", "2",    image};
    const std::string total = "/" + std::to_string(kGroupFrames) + " frames";

    const TavexRun shown = RunTavexOnTerminal(group);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("] 0" + total + "  udp"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("] " + std::to_string(kGroupFrames) + total), std::string::npos) << shown.err;

    std::vector<std::string> quiet = group;
    quiet.push_back("--quiet");
    const TavexRun quietRun = RunTavexOnTerminal(quiet);
    EXPECT_EQ(quietRun.status, 0) << quietRun.err;
    EXPECT_EQ(quietRun.err, "");
    const TavexRun oneFrame = RunTavexOnTerminal({"play", "--ip", ip, "--timeout", "1000"});
    EXPECT_EQ(oneFrame.status, 0) << oneFrame.err;
    EXPECT_EQ(oneFrame.err, "");
    const TavexRun toFile = RunTavex(group, card.dir());
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
}

// A listening socket that holds the port, as another program would.
class PortHolder {
public:
    explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        listening_ =
            fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
    }
    ~PortHolder() {
        if (fd_ >= 0) close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "{ip}", "{dir}" and "{port}" filled in
    std::string message;            // the line on standard error, from "tavex play: " on
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Nothing answers on these lines: the command tries the step that failed and names the
// system's error with the device or address.
TEST_P(Failures, SayWhatFailedAndWhere) {
    const FailureCase& c = GetParam();
    TempDir dir;
    std::ofstream(dir.Path("plain-file")) << "not a terminal\n";
    const PortHolder holder(CliServerPort());
    ASSERT_TRUE(holder.listening());
    const std::vector<std::pair<std::string, std::string>> fills = {
        {"{ip}", CliAddress()}, {"{dir}", dir.Path("")}, {"{port}", std::to_string(CliServerPort())}};
    const auto filled = [&](std::string text) {
        for (const auto& [key, value] : fills) {
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, key.size(), value);
        }
        return text;
    };
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(filled(a));
    const TavexRun run = RunTavex(args, dir.Path(""));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, filled(c.message) + " (1)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Tavex, Failures,
    ::testing::Values(FailureCase{"no_such_device",
                                  {"play", "--device", "{dir}/ttyUSB9"},
                                  "tavex play: cannot open COM1 ({dir}/ttyUSB9): No such file or directory"},
                      FailureCase{
                          "not_a_terminal",
                          {"play", "--com", "2", "--device", "{dir}/plain-file"},
                          "tavex play: COM2 ({dir}/plain-file) is not a serial line: Inappropriate ioctl for device"},
                      FailureCase{"tcp_refused",
                                  {"play", "--ip", "{ip}", "--tcp"},
                                  "tavex play: the TCP connection to the card at {ip}:8900 failed: Connection refused"},
                      FailureCase{"server_port_taken",
                                  {"cards", "--server", "{port}", "--wait", "0"},
                                  "tavex cards: the card server cannot listen on port {port}: Address already in use"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompletionCase {
    const char* name;
    std::vector<std::string> words;  // the command line so far, the last word being completed
    std::vector<std::string> offered;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class BashCompletion : public ::testing::TestWithParam<CompletionCase> {};

// The installed script, sourced by bash and asked as bash asks it on a tab.
TEST_P(BashCompletion, OffersWhatTheCommandTakes) {
    const CompletionCase& c = GetParam();
    TempDir dir;
    std::string words;
    for (const auto& w : c.words) words += " '" + w + "'";
    const std::string script = std::string("source ") + TAVEX_COMPLETION_DIR + "/tavex.bash-completion; COMP_WORDS=(" +
                               words + "); COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                               "; _tavex; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done";
    const TavexRun run = RunProgram("/bin/bash", {"--norc", "-c", script}, dir.Path(""));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    for (const auto& o : c.offered) expected += o + "\n";
    EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tavex, BashCompletion,
    ::testing::Values(CompletionCase{"subcommand", {"tavex", "te"}, {"text"}},
                      CompletionCase{"subcommand_after_help", {"tavex", "help", "bar-"}, {"bar-text", "bar-settings"}},
                      CompletionCase{"own_option", {"tavex", "line", "--fl"}, {"--flash"}},
                      CompletionCase{"line_option", {"tavex", "images", "--dev"}, {"--device"}},
                      CompletionCase{"colour_value", {"tavex", "bar-text", "--colour", "g"}, {"green"}},
                      CompletionCase{"number_value", {"tavex", "page", "--timeout", ""}, {}},
                      CompletionCase{"shell", {"tavex", "--completion", "z"}, {"zsh"}}),
    [](const auto& info) { return std::string(info.param.name); });

// zsh's completion functions are stood in for by ones that print what they were given, so
// the script's choices show without a terminal.
TEST(ZshCompletion, DescribesSubcommandsAndEachOnesOptions) {
    TempDir dir;
    const std::string stubs =
        "_describe() { print -r -- describe \"$@\"; print -rl -- $subcommands }; "
        "_arguments() { print -rl -- arguments \"$@\" }; ";
    const auto complete = [&](const std::string& words, int current) {
        return RunProgram("/usr/bin/zsh",
                          {"-f", "-c",
                           stubs + "words=(" + words + "); CURRENT=" + std::to_string(current) + "; source " +
                               TAVEX_COMPLETION_DIR + "/tavex.zsh-completion"},
                          dir.Path(""));
    };
    const TavexRun first = complete("tavex ''", 2);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("\nplay:start playing (switch the screen on)\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("\ncards:list the cards that connect to the card server\n"), std::string::npos);

    const TavexRun line = complete("tavex line --de", 3);
    ASSERT_EQ(line.status, 0) << line.err;
    EXPECT_NE(
        line.out.find("\n--device=[the serial device, e.g. /dev/ttyUSB0 (as COM<N>, default COM1)]:path:_files\n"),
        std::string::npos)
        << line.out;
    EXPECT_NE(line.out.find("\n--colour=[first colour: red (default), green, yellow]:colour:(red green yellow)\n"),
              std::string::npos)
        << line.out;
    EXPECT_NE(line.out.find("\n--flash[flash the line]\n"), std::string::npos) << line.out;
}

}  // namespace
}  // namespace tavex::test
