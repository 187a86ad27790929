// SPDX-License-Identifier: Apache-2.0
// The virtual card's command line: what each option sets, and the refusals (exit 2) in
// the card's own words, the panel's and the link's options read by their own parsers.
#include "cardsim/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cardsim {
namespace {

// One row of the table. The args leave out the program name, which Parse puts in front. The error
// decides the verdict: it must equal the parser's message word for word, and an empty one means
// the line has to be accepted. Refused rows leave holds empty, since they have no options to
// check.
struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;                          // empty: accepted
    std::function<bool(const Options&)> holds;  // what the accepted options say
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

// Takes args by value so that the parser gets writable strings that live until it returns. The
// program name goes in before any pointer is taken: inserting it afterwards would move the strings
// and leave argv pointing at the old places.
bool Parse(std::vector<std::string> args, Options& options, bool& help, std::string& error) {
    args.insert(args.begin(), "tavex-cardsim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, help, error);
}

class CardSimOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CardSimOptions, SetOrRefuse) {
    const OptionsCase& c = GetParam();
    Options options;
    bool help = false;
    std::string error;
    const bool accepted = Parse(c.args, options, help, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(accepted, c.error.empty());
    // No row asks for help, so neither an accepted nor a refused line may raise the flag.
    EXPECT_FALSE(help);
    // Calling an empty std::function throws, so a row without a check stops here.
    if (accepted && c.holds) {
        EXPECT_TRUE(c.holds(options));
    }
}

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The first rows fix how the lines combine: listening is on by default, --serial
// or --connect alone turns it off, and --listen beside --serial brings it back.
INSTANTIATE_TEST_SUITE_P(
    Lines, CardSimOptions,
    ::testing::Values(
        OptionsCase{"listen_by_default", {}, "", [](const Options& o) { return o.listen && o.address == "127.0.0.2"; }},
        OptionsCase{"serial_alone",
                    {"--serial", "--link", "/tmp/x"},
                    "",
                    [](const Options& o) { return !o.listen && o.serial && o.link == "/tmp/x"; }},
        OptionsCase{"serial_and_listen", {"--serial", "--listen"}, "", [](const Options& o) { return o.listen; }},
        OptionsCase{"connect_with_backup",
                    {"--connect", "127.0.0.1:9000,127.0.0.3:9001"},
                    "",
                    [](const Options& o) { return !o.listen && o.connect == "127.0.0.1:9000,127.0.0.3:9001"; }},
        OptionsCase{"ports_and_value_forms",
                    {"--udp-port=9800", "--tcp-port", "9900", "--idle-ms", "50"},
                    "",
                    [](const Options& o) { return o.udpPort == 9800 && o.tcpPort == 9900 && o.idleMs == 50; }},
        OptionsCase{"the_last_value_counts",
                    {"--address", "127.0.0.5", "--address", "127.0.0.6"},
                    "",
                    [](const Options& o) { return o.address == "127.0.0.6"; }},
        OptionsCase{"flags",
                    {"--no-greeting", "--any-address", "--rs485-address", "5"},
                    "",
                    [](const Options& o) { return !o.greet && o.anyAddress && o.rs485Address == "5"; }},
        OptionsCase{"bad_address", {"--address", "127.0.0"}, "--address 127.0.0 is not an IPv4 address", {}},
        OptionsCase{"bad_port", {"--udp-port", "0"}, "--udp-port 0 is not a port number", {}},
        OptionsCase{"bad_server_list",
                    {"--connect", "127.0.0.1:9000,card:1"},
                    "--connect 127.0.0.1:9000,card:1 is not IPv4:PORT[,IPv4:PORT...]",
                    {}},
        OptionsCase{"bad_idle", {"--idle-ms", "0"}, "--idle-ms 0 is not a number of milliseconds (1 to 600000)", {}},
        OptionsCase{"link_without_serial", {"--link", "/tmp/x"}, "--link needs --serial", {}},
        OptionsCase{"value_missing", {"--events"}, "--events needs a value", {}},
        OptionsCase{"unknown", {"--listen", "--colour-mode", "1"}, "unknown option --colour-mode", {}},
        OptionsCase{"stray_word", {"listen"}, "unexpected argument \"listen\"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A second prefix over the same fixture and test body. The fault row shows the units: "20%"
// becomes 0.2, and "10:5" a delay of 10 ms with a jitter of 5, while a bare 2 lies above the
// probability limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Behaviour, CardSimOptions,
    ::testing::Values(
        OptionsCase{"replies",
                    {"--reply", "late:50,silent"},
                    "",
                    [](const Options& o) { return o.reply.size() == 2 && o.replyText == "late:50,silent"; }},
        OptionsCase{"bad_reply",
                    {"--reply", "sulk"},
                    "unknown reply policy \"sulk\" (accept, refuse2, refuse3, silent, late:MS, garbage, pieces[:MS])",
                    {}},
        OptionsCase{
            "link_faults",
            {"--drop", "20%", "--delay", "10:5", "--seed", "7"},
            "",
            [](const Options& o) { return o.faults.drop == 0.2 && o.faults.delayMs == 10 && o.faults.jitterMs == 5; }},
        OptionsCase{"bad_fault", {"--drop", "2"}, "--drop 2 is not a probability (0 to 1, or 0% to 100%)", {}},
        OptionsCase{"panel",
                    {"--panel", "64x32", "--colour", "full", "--panel-png", "p.png"},
                    "",
                    [](const Options& o) {
                        // The word "full" is stored as colour mode 2, and "64x32" is split into
                        // width and height.
                        return o.panel.config.width == 64 && o.panel.config.height == 32 &&
                               o.panel.config.colourMode == 2 && o.panel.pngPath == "p.png";
                    }},
        OptionsCase{"bad_panel", {"--colour", "pink"}, "--colour pink is not single, double or full", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Help counts as accepted: Parse returns true, so a caller has to look at the help flag before it
// uses the options.
TEST(CardSimOptions, HelpWhateverElseIsGiven) {
    for (const char* flag : {"-h", "--help"}) {
        // Fresh for each spelling, so that a flag raised by -h cannot pass for one raised by
        // --help.
        Options options;
        bool help = false;
        std::string error;
        EXPECT_TRUE(Parse({"--listen", flag}, options, help, error)) << flag;
        EXPECT_TRUE(help) << flag;
    }
}

}  // namespace
}  // namespace cardsim
