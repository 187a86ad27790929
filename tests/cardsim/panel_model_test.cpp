// SPDX-License-Identifier: Apache-2.0
// The panel's pure judgements: which page's time range holds the card's clock, and the
// panel options a card is started with.
#include <gtest/gtest.h>

#include "cardpanel/panel_model.h"
#include "cardsim/panel/panel_options.h"

namespace cardpanel {
namespace {

using cardsim::panel::PanelOptions;
using cardsim::panel::ParsePanelOption;

// Checks three judgements that need no running card: whether a time range holds a minute of the
// day, which minute a card's clock shows some time after it was set, and how the panel options are
// parsed. Each works from values passed in, including the current time, so the tests neither wait
// nor depend on the real clock.
TEST(PanelTimeRange, HoldsFromItsStartUpToItsEnd) {
    // A start later than the end wraps past midnight: 22:00 to 06:00 holds minute 1410 (23:30) and
    // 359 (05:59) but not 720 (12:00). Text that is no valid hour and minute makes the range hold
    // nothing.
    const struct {
        const char *start, *end, *now;
        bool holds;
    } cases[] = {
        {"00:00", "24:00", "00:00", true},  {"00:00", "24:00", "23:59", true},  {"08:00", "18:00", "07:59", false},
        {"08:00", "18:00", "08:00", true},  {"08:00", "18:00", "18:00", false},  // the end is not part of the range
        {"22:00", "06:00", "23:30", true},  {"22:00", "06:00", "05:59", true},   // past midnight
        {"22:00", "06:00", "12:00", false}, {"8:00", "9:00", "08:30", true},    {"", "24:00", "12:00", false},
        {"08:00", "noon", "12:00", false},  {"25:00", "26:00", "12:00", false}, {"08:00:00", "18:00", "12:00", false},
    };
    for (const auto& c : cases) {
        // The hour is cut at a fixed width, so now needs two digits there: "23:30" gives 23 * 60 +
        // 30 = 1410.
        const int minute = std::stoi(std::string(c.now).substr(0, 2)) * 60 + std::stoi(std::string(c.now).substr(3));
        EXPECT_EQ(TimeRangeHolds(c.start, c.end, minute), c.holds) << c.start << "-" << c.end << " at " << c.now;
    }
}

TEST(PanelTimeRange, CardClockRunsOnFromWhenItWasSet) {
    // Any point would do, as only the time passed since the setting matters.
    const auto set = PanelModel::Clock::time_point(std::chrono::hours(1000));
    EXPECT_EQ(CardMinuteOfDay("2024-03-15 23:59:30", set, set), 23 * 60 + 59);
    // 45 seconds after 23:59:30 it is 00:00:15 on the next day, so the minute starts again at 0.
    EXPECT_EQ(CardMinuteOfDay("2024-03-15 23:59:30", set, set + std::chrono::seconds(45)), 0);
    EXPECT_EQ(CardMinuteOfDay("2024-03-15 08:00:00", set, set + std::chrono::minutes(90)), 9 * 60 + 30);
}

TEST(PanelOptions, TakeTheirValuesOrSayWhatIsWrong) {
    // The refused values include a zero or missing dimension, a scale outside its range, a host
    // name where a numeric address is needed, and an option with no value after it.
    const struct {
        std::vector<std::string> args;
        int taken;  // 1 taken, 0 not a panel option, -1 refused
    } cases[] = {
        {{"--panel", "512x256"}, 1},
        {{"--panel", "0x64"}, -1},
        {{"--panel", "192"}, -1},
        {{"--panel", "5000x64"}, -1},
        {{"--colour", "full"}, 1},
        {{"--colour", "blue"}, -1},
        {{"--panel-scale", "1"}, 1},
        {{"--panel-scale", "0"}, -1},
        {{"--panel-scale", "33"}, -1},
        {{"--http", "127.0.0.1:8080"}, 1},
        {{"--http", "localhost:8080"}, -1},
        {{"--http", "127.0.0.1"}, -1},
        {{"--http"}, -1},
        {{"--panel-png", "p.png"}, 1},
        {{"--listen"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"tavex-cardsim"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers refer into args, so args must not change after this loop.
        for (auto& a : args) argv.push_back(a.data());
        int i = 1;
        PanelOptions options;
        std::string error;
        EXPECT_EQ(ParsePanelOption(static_cast<int>(argv.size()), argv.data(), i, options, error), c.taken)
            << c.args[0];
        // A message goes with a refusal only; an option that is not the panel's (0) leaves it
        // empty.
        EXPECT_EQ(error.empty(), c.taken >= 0) << c.args[0] << ": " << error;
    }
}

}  // namespace
}  // namespace cardpanel
