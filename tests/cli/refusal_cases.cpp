// SPDX-License-Identifier: Apache-2.0
// Bad arguments end with 64 (65 / 66 for unusable files) and send nothing: the card is
// listening on every line the command could have used, and sees no frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <fstream>

#include "cli/cli_address.h"
#include "cli/tavex_run.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "{ip}" and "{dir}" filled in
    int status;
    std::string message;  // part of the one line on standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SendNothing) {
    const RefusalCase& c = GetParam();
    const std::string ip = CliAddress();
    CardSimProcess card({"--address", ip, "--listen", "--serial", "--link", "{dir}/tty"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    std::ofstream(card.dir() + "/bad-program.txt") << "page 1 00:00 24:00\narea 0 0 128 32\nbogus 1\n";
    // Inputs that must be refused without being read whole: a named pipe nobody writes
    // to, a 100 MB description (sparse, so it costs no disk) and a directory.
    ASSERT_EQ(mkfifo((card.dir() + "/pipe.txt").c_str(), 0600), 0);
    std::ofstream(card.dir() + "/huge.txt").close();
    std::filesystem::resize_file(card.dir() + "/huge.txt", 100u << 20);
    std::filesystem::create_directory(card.dir() + "/folder");
    std::vector<std::string> args;
    for (std::string a : c.args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{ip}", ip}, {"{dir}", card.dir()}}) {
            if (const auto at = a.find(key); at != std::string::npos) a.replace(at, key.size(), value);
        }
        args.push_back(a);
    }
    const TavexRun run = RunTavex(args, card.dir());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    card.Stop();
    EXPECT_TRUE(Frames(card).empty()) << CardSimProcess::ReadFile(card.events());
}

INSTANTIATE_TEST_SUITE_P(
    Tavex, Refusals,
    ::testing::Values(
        RefusalCase{"no_subcommand_known", {"blink", "--ip", "{ip}"}, 64, "unknown subcommand \"blink\""},
        RefusalCase{"unknown_option", {"play", "--ip", "{ip}", "--colour", "red"}, 64, "unknown option --colour"},
        RefusalCase{"no_line", {"play"}, 64, "no line"},
        RefusalCase{"two_lines", {"play", "--ip", "{ip}", "--device", "{dir}/tty"}, 64, "two lines"},
        RefusalCase{"not_an_address", {"play", "--ip", "127.201.1"}, 64, "not an IPv4 address"},
        RefusalCase{"missing_text", {"text", "--ip", "{ip}"}, 64, "missing TEXT"},
        RefusalCase{"relay_out_of_range", {"relay", "--ip", "{ip}", "9", "1"}, 64, "RELAY must be 1..8"},
        RefusalCase{"not_a_number", {"page", "--ip", "{ip}", "3x"}, 64, "PAGE must be a whole number"},
        // GBK has no emoji: the command names it instead of sending "?".
        RefusalCase{"not_in_gbk", {"text", "--ip", "{ip}", "欢迎😀"}, 64, "GBK has no character U+1F600"},
        RefusalCase{"not_utf8", {"text", "--ip", "{ip}", "A\xff"}, 64, "not valid UTF-8"},
        RefusalCase{
            "value_too_long", {"value", "--ip", "{ip}", "--type", "1", std::string(256, 'x')}, 64, "at most 255 fit"},
        RefusalCase{"network_only", {"coord", "--device", "{dir}/tty", "AB"}, 64, "only over the network"},
        RefusalCase{"serial_only", {"bar-text", "--ip", "{ip}", "AB"}, 64, "not offered over the network"},
        RefusalCase{"not_on_rs485", {"play", "--device", "{dir}/tty", "--rs485", "1"}, 64, "not offered on RS485"},
        RefusalCase{"two_ways", {"play", "--ip", "{ip}", "--tcp", "--server", "12299"}, 64, "give one of"},
        RefusalCase{"cards_of_one_card", {"cards", "--server", "12299", "--ip", "{ip}"}, 64, "--ip names one card"},
        RefusalCase{"cards_without_server", {"cards"}, 64, "no server: give --server PORT"},
        RefusalCase{"missing_image",
                    {"images", "--ip", "{ip}", "--width", "8", "--height", "8", "{dir}/none.bmp"},
                    66,
                    "cannot read the image"},
        RefusalCase{"bad_program",
                    {"program", "--ip", "{ip}", "{dir}/bad-program.txt"},
                    65,
                    "bad-program.txt:3: unknown line \"bogus\""},
        RefusalCase{"program_from_a_pipe", {"program", "--ip", "{ip}", "{dir}/pipe.txt"}, 65, "not a regular file"},
        RefusalCase{"program_without_end", {"program", "--ip", "{ip}", "/dev/zero"}, 65, "not a regular file"},
        RefusalCase{"program_too_large", {"program", "--ip", "{ip}", "{dir}/huge.txt"}, 65, "larger than 1048576"},
        RefusalCase{"program_is_a_directory", {"program", "--ip", "{ip}", "{dir}/folder"}, 66, "it is a directory"},
        RefusalCase{"image_from_a_pipe",
                    {"images", "--ip", "{ip}", "--width", "8", "--height", "8", "{dir}/pipe.txt"},
                    66,
                    "not a regular file"},
        RefusalCase{"text_too_long",
                    {"text", "--ip", "{ip}", std::string(100000, 'x')},
                    64,
                    "TEXT is 100000 bytes in GBK, too long"},
        RefusalCase{"texts_too_long_together",
                    {"text", "--device", "{dir}/tty", std::string(1500, 'x'), std::string(1500, 'y')},
                    64,
                    "the TEXTs are 3000 bytes in GBK"}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no card and no line options; the directory is there only for the output files RunTavex
// writes.
TEST(TavexHelp, EverySubcommandHasItsOwn) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavex-cli-test-XXXXXX").string();
    char* dir = mkdtemp(pattern.data());
    ASSERT_NE(dir, nullptr);
    const TavexRun overview = RunTavex({"--help"}, dir);
    EXPECT_EQ(overview.status, 0);
    // The list is kept by hand, so a new subcommand is tested only once its name is added here.
    for (const char* name : {"play", "stop", "page", "brightness", "relay", "clock", "datetime", "text", "value",
                             "voice", "line", "coord", "bar-text", "bar-settings", "images", "program", "cards"}) {
        // The spaces around the name keep one subcommand from standing in for another: "  text "
        // is not found inside "  bar-text ".
        EXPECT_NE(overview.out.find(std::string("  ") + name + " "), std::string::npos) << name;
        const TavexRun help = RunTavex({name, "--help"}, dir);
        EXPECT_EQ(help.status, 0) << name;
        // rfind with position 0 can match only at the start, so the help must begin with the usage
        // line.
        EXPECT_EQ(help.out.rfind(std::string("usage: tavex ") + name, 0), 0u) << help.out;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavex::test
