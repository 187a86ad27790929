// SPDX-License-Identifier: Apache-2.0
// The line options reach the card the way the library's exports would, and the card's
// answers come back as the exit status with a one-line meaning.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/cli_address.h"
#include "cli/tavex_run.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

// Looks for the piece inside single events. Without frames the answer is false, so a card that
// heard nothing fails the caller's check.
bool AnyFrameHas(const CardSimProcess& card, const std::string& piece) {
    for (const auto& frame : Frames(card)) {
        if (frame.find(piece) != std::string::npos) return true;
    }
    return false;
}

struct LineCase {
    const char* name;
    // Filled with an empty directory, which leaves "{dir}" for the card to replace: the directory
    // is asked of the card object, which does not exist yet at that point.
    std::vector<std::string> cardArgs;  // "{ip}", "{port}", "{dir}" filled in
    std::vector<std::string> lineArgs;
    // Passed on without placeholder filling, and placed before the line options: the "tcp" row
    // runs as page 3 --ip ADDRESS --tcp --timeout 1000. The subcommand table uses the opposite
    // order, so both orders are covered.
    std::vector<std::string> command;
    std::string expected;  // in one frame event
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LineCase> {};

std::vector<std::string> Fill(std::vector<std::string> words, const std::string& ip, int port, const std::string& dir) {
    for (auto& w : words) {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{ip}", ip}, {"{port}", std::to_string(port)}, {"{dir}", dir}}) {
            // The card fills in its own directory.
            if (key == "{dir}" && dir.empty()) continue;
            if (const auto at = w.find(key); at != std::string::npos) w.replace(at, key.size(), value);
        }
    }
    return words;
}

TEST_P(Lines, ReachTheCard) {
    const LineCase& c = GetParam();
    const std::string ip = CliAddress();
    const int port = CliServerPort();
    CardSimProcess card(Fill(c.cardArgs, ip, port, ""));
    ASSERT_TRUE(card.WaitReady()) << card.output();
    std::vector<std::string> args = c.command;
    for (const auto& a : Fill(c.lineArgs, ip, port, card.dir())) args.push_back(a);
    args.push_back("--trace");
    const TavexRun run = RunTavex(args, card.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    card.Stop();
    EXPECT_TRUE(AnyFrameHas(card, c.expected)) << CardSimProcess::ReadFile(card.events());
    // The trace on standard error shows each frame the card read, as it read it, and
    // the call's result.
    for (const auto& frame : Frames(card)) {
        const auto hex = frame.find("\"hex\":\"");
        ASSERT_NE(hex, std::string::npos) << frame;
        const std::string bytes = frame.substr(hex + 7, frame.find('"', hex + 7) - hex - 7);
        EXPECT_NE(run.err.find("> " + bytes + "  "), std::string::npos) << bytes << " not in the trace:\n" << run.err;
    }
    EXPECT_NE(run.err.find("result 0: the card confirmed the command"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tavex, Lines,
    ::testing::Values(LineCase{"tcp",
                               {"--address", "{ip}"},
                               {"--ip", "{ip}", "--tcp", "--timeout", "1000"},
                               {"page", "3"},
                               "\"channel\":\"tcp\""},
                      // The card connects to the command's server only after the command started.
                      LineCase{"server",
                               {"--address", "{ip}", "--connect", "127.0.0.1:{port}"},
                               {"--ip", "{ip}", "--server", "{port}", "--wait", "20000", "--timeout", "1000"},
                               {"text", "AB"},
                               "\"text\":\"AB\""},
                      LineCase{"rs232",
                               {"--serial", "--link", "{dir}/tty"},
                               {"--device", "{dir}/tty", "--baud", "19200", "--timeout", "200"},
                               {"value", "--type", "41", "2015"},
                               "\"text\":\"2015\""},
                      LineCase{"rs485",
                               {"--serial", "--link", "{dir}/tty", "--rs485-address", "5"},
                               {"--com", "3", "--device", "{dir}/tty", "--rs485", "5", "--timeout", "200"},
                               {"page", "3"},
                               "\"form\":\"rs485\""},
                      LineCase{"bar_screen",
                               {"--serial", "--link", "{dir}/tty"},
                               {"--device", "{dir}/tty", "--timeout", "200"},
                               {"bar-text", "测试"},
                               "b2e2cad4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The card's refusals and its silence come back as the library's results.
struct ReplyCase {
    // Serves as the card's --reply value and as the test's name, so it can hold only letters,
    // digits and underscores.
    const char* policy;
    // Expected twice, as the exit status and as "result" in the JSON. It is not the card's own
    // status number: a refusal with status 2 ends as 3, and one with status 3 as 4.
    int status;
    const char* meaning;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.policy; }

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, BecomeTheExitStatus) {
    const ReplyCase& c = GetParam();
    const std::string ip = CliAddress();
    CardSimProcess card({"--address", ip, "--reply", c.policy});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    // The timeout is short because the "silent" row has no answer to end its wait.
    const TavexRun run = RunTavex({"play", "--ip", ip, "--timeout", "100", "--json"}, card.dir());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.meaning), std::string::npos) << run.err;
    // The first line break must be the last character, which allows exactly one line. An empty
    // text would pass here too, since npos equals 0 - 1 in size_t; the check for the meaning above
    // rules that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // The JSON result is expected on standard output even when the command fails.
    EXPECT_NE(run.out.find("\"result\":" + std::to_string(c.status)), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Tavex, Replies,
                         ::testing::Values(ReplyCase{"refuse2", 3, "refused the command (status 2)"},
                                           ReplyCase{"refuse3", 4, "refused the command (status 3)"},
                                           ReplyCase{"silent", 2, "no reply"},
                                           ReplyCase{"garbage", 1, "without a usable answer"}),
                         [](const auto& info) { return std::string(info.param.policy); });

TEST(TavexServer, CardThatNeverConnectsFailsAfterTheWait) {
    const std::string ip = CliAddress();
    std::string pattern = (std::filesystem::temp_directory_path() / "tavex-cli-test-XXXXXX").string();
    char* dir = mkdtemp(pattern.data());
    ASSERT_NE(dir, nullptr);
    const TavexRun run =
        RunTavex({"play", "--ip", ip, "--server", std::to_string(CliServerPort()), "--wait", "200"}, dir);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("did not connect to the server"), std::string::npos) << run.err;
}

// tavex cards: the cards on the server by the end of the wait, or why there are none.
struct CardsCase {
    const char* name;
    // Decides whether a card process is started at all.
    bool cardConnects;
    bool portTaken;                 // another program listens on the server's port first
    std::vector<std::string> args;  // after "cards --server PORT"
    int status;
    // Compared as a whole, line break included, so the failing rows with "" demand that nothing is
    // printed.
    std::string out;  // all of standard output; "{ip}" and "{port}" filled in
    std::string err;  // part of standard error; "" for none at all
};

void PrintTo(const CardsCase& c, std::ostream* os) { *os << c.name; }

class Cards : public ::testing::TestWithParam<CardsCase> {};

TEST_P(Cards, ListWhatTheServerHas) {
    const CardsCase& c = GetParam();
    const std::string ip = CliAddress();
    const int port = CliServerPort();
    // An optional, because only some rows have a card; it keeps the process alive until the end of
    // the test, well past the command's run.
    std::optional<CardSimProcess> card;
    if (c.cardConnects) {
        card.emplace(std::vector<std::string>{"--address", ip, "--connect", "127.0.0.1:" + std::to_string(port)});
        ASSERT_TRUE(card->WaitReady()) << card->output();
    }
    int other = -1;
    if (c.portTaken) {
        other = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, ip.c_str(), &at.sin_addr);
        ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        // Binding alone may not be enough: on Linux a server that sets SO_REUSEADDR can share a
        // port with a socket that is bound but not listening.
        ASSERT_EQ(listen(other, 5), 0);
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tavex-cli-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::vector<std::string> args = {"cards", "--server", std::to_string(port)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // `pattern` now holds the directory's real name, as mkdtemp changed it in place.
    const TavexRun run = RunTavex(args, pattern);
    std::filesystem::remove_all(pattern);
    // Closed only after the command has ended; closing it earlier would free the port the row
    // needs taken.
    if (other >= 0) close(other);

    EXPECT_EQ(run.status, c.status) << run.err;
    // Fill takes and returns a list, hence the single-element list and the [0].
    EXPECT_EQ(run.out, Fill({c.out}, ip, port, "")[0]);
    // The empty case needs its own comparison: a search for "" succeeds in any text and would let
    // unexpected errors through.
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(Fill({c.err}, ip, port, "")[0]), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Tavex, Cards,
                         ::testing::Values(
                             // The card connects only after the command opened the server.
                             CardsCase{"one_card", true, false, {"--count", "1", "--wait", "20000"}, 0, "{ip}\n", ""},
                             CardsCase{"json",
                                       true,
                                       false,
                                       {"--count", "1", "--wait", "20000", "--json"},
                                       0,
                                       "{\"command\":\"cards\",\"line\":\"server {port}\",\"result\":0,"
                                       "\"meaning\":\"the cards connected are listed\",\"cards\":[\"{ip}\"]}\n",
                                       ""},
                             CardsCase{"too_few",
                                       false,
                                       false,
                                       {"--count", "1", "--wait", "200"},
                                       1,
                                       "",
                                       "0 of 1 cards connected to the server on port {port} within 200 ms"},
                             // Fails at once rather than waiting for cards that cannot reach it.
                             CardsCase{"port_taken", false, true, {}, 1, "", "cannot listen on port {port}"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavex::test
