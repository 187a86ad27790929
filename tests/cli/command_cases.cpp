// SPDX-License-Identifier: Apache-2.0
// Each subcommand reaches a virtual card with the right bytes: one row per command,
// checked against what the card decoded.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_address.h"
#include "cli/tavex_run.h"
#include "support/test_images.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

// One row of the table. gtest joins `name` to the suite's name, so it must be unique in the table
// and hold only letters, digits and underscores.
struct CommandCase {
    const char* name;
    // The first element has to be the subcommand itself: the test reads args[0] without checking
    // the size and puts the line options straight after it.
    std::vector<std::string> args;      // after the line options; "{dir}" is the card's directory
    // Every piece has to occur in the same event; two frames that each hold half of them do not
    // count. Pieces are compared as plain text, so they depend on the key order and spacing of the
    // card's JSON.
    std::vector<std::string> expected;  // pieces of one frame event
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CommandCase>& Cases() {
    static const std::vector<CommandCase> cases = {
        {"play", {"play"}, {"\"name\":\"start playing\""}},
        {"stop", {"stop"}, {"\"name\":\"stop playing\""}},
        {"page", {"page", "3"}, {"\"hex\":\"fe5c4b891500000066000000000200000003fcffff\""}},
        {"brightness", {"brightness", "6"}, {"\"option\":0,\"level\":6"}},
        {"relay", {"relay", "2", "1"}, {"\"relay\":2,\"value\":\"0xFC\",\"state\":1"}},
        {"relay_delay", {"relay", "--delay", "16", "1"}, {"\"relay\":1,\"value\":\"0xBF\",\"delay\":16"}},
        {"clock", {"clock"}, {"\"name\":\"clock check\""}},
        {"datetime",
         {"datetime", "--uid", "456", "--head3", "2"},
         {"\"uid\":\"000000456\",\"head\":\"000002\",\"kind\":\"1\"", "\"layout\":[1,1,1,1,1,1,0,1,1,1]"}},
        {"text_gbk",
         {"text", "--uid", "7", "欢迎光临"},
         {"\"uid\":\"000000007\"", "\"width\":192,\"height\":64", "\"text_gbk\":\"bbb6d3adb9e2c1d9\""}},
        {"text_batch",
         {"text", "one", "two"},
         {"\"name\":\"content batch\"", "\"text\":\"one\"", "\"uid\":\"000000002\"", "\"text\":\"two\""}},
        {"value", {"value", "--type", "41", "2015"}, {"\"type_no\":41,\"extra\":[1,1,1],\"text\":\"2015\""}},
        {"voice",
         {"voice", "--port", "2", "--volume", "5", "--sound", "1", "--voice", "1", "欢迎光临"},
         {"\"forward_port\":2", "\"speech_gbk\":\"5b76355d736f756e64313031205b6d335d20bbb6d3adb9e2c1d9\""}},
        // {green} and {red} become the card's colour bytes 1E and 1F.
        {"line",
         {"line", "--window", "10", "--flash", "请{green}A0153{red}号"},
         {"\"window\":10", "\"flash\":true", "\"text_gbk\":\"c7eb1e41303135331fbac5\""}},
        {"line_last_page", {"line", "--chars-per-page", "2", "ABCDEF"}, {"\"text\":\"EF\""}},
        {"coord",
         {"coord", "--x", "16", "--y", "8", "--extra", "1,2,3", "AB"},
         {"\"x\":16,\"y\":8,\"extra\":[1,2,3],\"text\":\"AB\""}},
        {"images",
         {"images", "--width", "64", "--height", "32", "--uid", "20", "{dir}/a.bmp", "{dir}/b.bmp"},
         {"\"uid\":\"000000020\"", "\"image_count\":2"}},
        {"program", {"program", "{dir}/program.txt"}, {"\"name\":\"program index\"", "\"start\":\"08:00\""}},
    };
    return cases;
}

class Subcommands : public ::testing::TestWithParam<CommandCase> {};

// Starts a card on the test's own address, runs the row's command against it and then searches the
// card's log. The exit status and the printed result alone would not show that the right bytes
// arrived.
TEST_P(Subcommands, ReachTheCardOverUdp) {
    const CommandCase& c = GetParam();
    const std::string ip = CliAddress();
    CardSimProcess card({"--address", ip});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    // 64 by 32 matches both the --width and --height of the "images" row and the image area in
    // program.txt. The two files hold the same bytes, as the row checks only how many images
    // arrive.
    const auto bmp = EncodeBmp(TestImage(64, 32, kBlack));
    std::ofstream(card.dir() + "/a.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    std::ofstream(card.dir() + "/b.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    // Written for every row, though only "program" reads it. That row looks for "08:00", which
    // occurs only on page 2, so it passes only if the second page was sent too.
    std::ofstream(card.dir() + "/program.txt") << "# two pages\n"
                                                  "page 1 00:00 24:00\n"
                                                  "area 0 0 128 32\n"
                                                  "text \"欢迎 光临\" uid=456\n"
                                                  "area 128 0 64 32\n"
                                                  "images a.bmp,b.bmp uid=457\n"
                                                  "page 2 08:00 18:00\n"
                                                  "area 0 0 128 16\n"
                                                  "value \"temperature\" type=41\n"
                                                  "datetime uid=302\n";

    // Line options go between the subcommand and the row's own arguments: the "page" row runs as
    // page --ip ADDRESS --timeout 1000 --json 3.
    std::vector<std::string> args = {c.args[0], "--ip", ip, "--timeout", "1000", "--json"};
    for (std::string a : std::vector<std::string>(c.args.begin() + 1, c.args.end())) {
        // Replaces the first "{dir}" of an argument, 5 being the placeholder's length; a second
        // one in the same argument would stay.
        if (const auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, card.dir());
        args.push_back(a);
    }
    const TavexRun run = RunTavex(args, card.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"result\":0"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    // The log is read only after the card has stopped, when no further frame can be added to it.
    card.Stop();
    bool found = false;
    for (const auto& frame : Frames(card)) {
        bool all = true;
        for (const auto& piece : c.expected) all = all && frame.find(piece) != std::string::npos;
        // One matching frame among several is enough. "line_last_page" cuts ABCDEF into AB, CD and
        // EF, and only the event with EF has to match.
        found = found || all;
    }
    EXPECT_TRUE(found) << "no frame with every expected piece; events:\n" << CardSimProcess::ReadFile(card.events());
}

INSTANTIATE_TEST_SUITE_P(Tavex, Subcommands, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavex::test
