// SPDX-License-Identifier: Apache-2.0
// The library against a virtual card whose link loses, delays, doubles and reorders
// units (tavex-cardsim --drop, --delay, ... with a fixed seed): a batch of calls per line
// and condition, whose share of confirmed calls must follow the retry rules, where no
// call is confirmed unless the card received that call's own frame, and after which the
// process holds no more descriptors than before.
//
// Each row names a line and a condition. The expected share is worked out from the
// retry rules next to the row; the band around it allows three standard deviations of a
// batch of that size plus 2 points, since a seed fixes the faults but not the machine's
// timing. Every line in Lines() can take rows; one more line is one more entry there.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/card_registry.h"

namespace cardsim {
namespace {

using tavex::test::TestAddress;
using tavex::test::TestServerPort;
using test::CardSimProcess;

constexpr const char* kSeed = "23";
constexpr int kComPort = 11;

// How one line is set up and called. `text` makes each call's frame its own.
struct Line {
    std::vector<std::string> cardArgs;  // "{dir}" and "{server}" (address:port of our card server) filled in
    std::function<bool(CardSimProcess& card, const std::string& ip)> prepare;
    std::function<int(const std::string& ip, const std::string& text)> call;
    const char* channel;  // the card's name for the line in its events
};

const std::map<std::string, Line>& Lines() {
    static const std::map<std::string, Line> lines = {
        {"udp",
         {{"--listen"},
          [](CardSimProcess&, const std::string&) { return true; },
          [](const std::string& ip, const std::string& text) {
              return SendCollectionData_Net(text.c_str(), ip.c_str(), 1, 41, 1, 1, 1);
          },
          "udp"}},
        {"tcp",
         {{"--listen"},
          [](CardSimProcess&, const std::string&) { return true; },
          [](const std::string& ip, const std::string& text) {
              return SendCollectionData_Net(text.c_str(), ip.c_str(), 2, 41, 1, 1, 1);
          },
          "tcp"}},
        {"serial",
         {{"--serial", "--link", "{dir}/tty"},
          [](CardSimProcess& card, const std::string&) {
              return MapComPort(kComPort, (card.dir() + "/tty").c_str()) == 0;
          },
          [](const std::string&, const std::string& text) {
              return SendCollectionData_Com(text.c_str(), "1", 1, kComPort, 9600, 41, 1, 1, 1);
          },
          "serial"}},
        // The card dials our server; net mode 3 then finds its connection by address.
        {"server",
         {{"--connect", "{server}"},
          [](CardSimProcess&, const std::string& ip) {
              if (OpenServer(TestServerPort()) != 0) return false;
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (!tavex::CardRegistry::Instance().FindCard(ip)) {
                  if (std::chrono::steady_clock::now() > deadline) return false;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              return true;
          },
          [](const std::string& ip, const std::string& text) {
              return SendCollectionData_Net(text.c_str(), ip.c_str(), 3, 41, 1, 1, 1);
          },
          "server"}},
    };
    return lines;
}

struct BadLinkCase {
    const char* name;
    const char* line;
    std::vector<std::string> faults;  // the card's options
    int timeOutMs;
    int reSends;
    int calls;
    double expected;  // share of confirmed calls the retry rules predict
    bool atLeast;     // the rules give only a lower bound: the share may exceed it
    // The results a call may give; always the line's result for no answer too, since a
    // busy machine can stall the card past a time-out.
    std::vector<int> results;
    int fastestReplyMs;  // no own answer can come sooner (twice the shortest one-way delay)
    // The UDP limit: an answer carries no sequence number, so under loss and delay
    // together a late answer can confirm a call whose frame was lost. Such rows count
    // these calls instead of refusing them.
    bool ownFramesOnly = true;
};

void PrintTo(const BadLinkCase& c, std::ostream* os) { *os << c.name; }

// A call goes through when each of its `units` crossings of the link survives loss p, in
// at least one of `attempts` attempts.
double Through(double p, int units, int attempts) { return 1 - std::pow(1 - std::pow(1 - p, units), attempts); }

// P(X + Y < t) for X, Y uniform on [d - j, d + j]: a round trip under --delay d:j.
double RoundTripWithin(double d, double j, double t) {
    const double low = 2 * (d - j), high = 2 * (d + j), width = high - low;
    if (t <= low) return 0;
    if (t >= high) return 1;
    const double x = t - low;
    return x <= width / 2 ? 2 * x * x / (width * width) : 1 - 2 * (width - x) * (width - x) / (width * width);
}

// One-way delay under --delay d:j below t.
double OneWayWithin(double d, double j, double t) { return std::clamp((t - (d - j)) / (2 * j), 0.0, 1.0); }

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

class BadLink : public ::testing::TestWithParam<BadLinkCase> {};

TEST_P(BadLink, ResultsFollowTheRetryRules) {
    const BadLinkCase& c = GetParam();
    const Line& line = Lines().at(c.line);
    const std::string ip = TestAddress();
    tavex::ResetSettings();
    BindNetworkCard(tavex::kAnyLocalIpText, TestServerPort());
    SetTimeOut(c.timeOutMs, c.timeOutMs);
    SetReSendTimes(c.reSends);

    std::vector<std::string> args = {"--address", ip, "--seed", kSeed};
    for (std::string a : line.cardArgs) {
        if (a == "{server}") a = TestAddress(1) + ":" + std::to_string(TestServerPort());
        args.push_back(a);
    }
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    CardSimProcess card(args);
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_TRUE(line.prepare(card, ip));

    std::vector<int> results(static_cast<std::size_t>(c.calls));
    std::vector<long> elapsedMs(results.size());
    std::size_t descriptorsAfterFirst = 0;
    for (int i = 0; i < c.calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        results[i] = line.call(ip, "c" + std::to_string(i));
        elapsedMs[i] = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        // The first call opens what the line keeps (the thread's UDP socket, the port).
        if (i == 0) descriptorsAfterFirst = OpenDescriptors();
    }
    EXPECT_LE(OpenDescriptors(), descriptorsAfterFirst) << "descriptors grew over the batch";

    // A call confirmed by an earlier call's late answer may return before its own frame
    // has crossed the link: such frames get the time their delay can take to arrive.
    const auto received = [&](int i) {
        return !card.Events({"\"event\":\"frame\"", std::string("\"channel\":\"") + line.channel + "\"",
                             "\"text\":\"c" + std::to_string(i) + "\""})
                    .empty();
    };
    std::vector<int> unseen;
    for (int i = 0; i < c.calls; ++i) {
        if (results[i] == 0 && !received(i)) unseen.push_back(i);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!unseen.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::erase_if(unseen, received);
    }
    card.Stop();
    if (c.ownFramesOnly) {
        EXPECT_TRUE(unseen.empty()) << unseen.size()
                                    << " call(s) confirmed although the card never received their frame, "
                                    << "the first c" << unseen.front();
    }

    std::map<int, int> counts;
    int confirmed = 0, tooFast = 0;
    for (int i = 0; i < c.calls; ++i) {
        ++counts[results[i]];
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), results[i]), c.results.end())
            << "call " << i << " gave " << results[i];
        if (results[i] != 0) continue;
        ++confirmed;
        if (elapsedMs[i] < c.fastestReplyMs) ++tooFast;
    }

    const double share = static_cast<double>(confirmed) / c.calls;
    const double band = 3 * std::sqrt(c.expected * (1 - c.expected) / c.calls) + 0.02;
    std::string tally;
    for (const auto& [result, n] : counts) tally += " " + std::to_string(result) + ":" + std::to_string(n);
    // The figures the README's table quotes.
    std::printf(
        "%s: confirmed %d of %d (%.1f %%, predicted %s%.1f %%), results%s, confirmed sooner than the "
        "link allows: %d, confirmed without their frame: %zu\n",
        c.name, confirmed, c.calls, 100 * share, c.atLeast ? ">= " : "", 100 * c.expected, tally.c_str(), tooFast,
        unseen.size());
    EXPECT_GE(share, c.expected - band) << tally;
    if (!c.atLeast) {
        EXPECT_LE(share, c.expected + band) << tally;
    }
}

// UDP: a call is one datagram each way per attempt. TCP (one attempt): the card's
// greeting, the frame and the reply; the reply is awaited 40 ms + time-out after the
// frame. Serial: the frame and the reply per attempt.
INSTANTIATE_TEST_SUITE_P(
    Transports, BadLink,
    ::testing::Values(
        BadLinkCase{
            "udp_loss_three_attempts", "udp", {"--drop", "0.2"}, 50, 2, 100, Through(0.2, 2, 3), false, {0, 2}, 0},
        BadLinkCase{"udp_loss_one_attempt", "udp", {"--drop", "0.2"}, 50, 0, 100, Through(0.2, 2, 1), false, {0, 2}, 0},
        // The round trip straddles the time-out, and the second attempt always outlasts it.
        BadLinkCase{"udp_delay_two_attempts", "udp", {"--delay", "30:20"}, 60, 1, 60, 1.0, false, {0, 2}, 20},
        // Own answers in time for half the calls; late ones confirm the calls after them.
        BadLinkCase{"udp_delay_one_attempt",
                    "udp",
                    {"--delay", "30:20"},
                    60,
                    0,
                    60,
                    RoundTripWithin(30, 20, 60),
                    true,
                    {0, 2},
                    20},
        // Late answers confirm later calls, some of whose own frames were lost.
        BadLinkCase{"udp_loss_and_delay_one_attempt",
                    "udp",
                    {"--drop", "0.2", "--delay", "30:20"},
                    60,
                    0,
                    60,
                    Through(0.2, 2, 1) * RoundTripWithin(30, 20, 60),
                    true,
                    {0, 2},
                    20,
                    false},
        BadLinkCase{
            "udp_duplicates", "udp", {"--duplicate", "0.3", "--delay", "5:5"}, 50, 0, 100, 1.0, false, {0, 2}, 0},
        // A held unit goes once the next one has passed: at worst it costs an attempt.
        BadLinkCase{"udp_reorder", "udp", {"--reorder", "0.2"}, 50, 2, 100, Through(0.2, 2, 3), true, {0, 2}, 0},
        BadLinkCase{"tcp_loss", "tcp", {"--drop", "0.2"}, 50, 0, 50, Through(0.2, 3, 1), false, {0, 2}, 0},
        BadLinkCase{"tcp_delay",
                    "tcp",
                    {"--delay", "50:20"},
                    60,
                    0,
                    40,
                    OneWayWithin(50, 20, 60) * RoundTripWithin(50, 20, 100),
                    false,
                    {0, 2},
                    60},
        // A doubled greeting that arrives apart from the first is read as the reply: 1.
        BadLinkCase{"tcp_duplicates", "tcp", {"--duplicate", "0.3"}, 50, 0, 50, 0.7, true, {0, 1, 2}, 0},
        // Nothing follows a held unit on a one-call connection: it is as good as lost.
        BadLinkCase{"tcp_reorder", "tcp", {"--reorder", "0.2"}, 50, 0, 50, Through(0.2, 3, 1), false, {0, 2}, 0},
        // Silence on a serial line gives 1.
        BadLinkCase{"serial_loss", "serial", {"--drop", "0.2"}, 20, 1, 30, Through(0.2, 2, 2), false, {0, 1}, 0},
        // Server connection: late answers are skipped by count, never taken for a later
        // call's; an answer that comes in time for the call's own frame (either round)
        // confirms it. (1: the greeting's answer came after the card was registered.)
        BadLinkCase{"server_delay",
                    "server",
                    {"--delay", "30:20"},
                    60,
                    0,
                    60,
                    RoundTripWithin(30, 20, 60),
                    true,
                    {0, 1, 2},
                    20},
        // A frame or answer lost on a connection leaves an answer owed that never comes:
        // the calls that follow closely give 2 (none is confirmed by another's answer)
        // until the card is left alone.
        BadLinkCase{"server_loss", "server", {"--drop", "0.2"}, 50, 0, 60, 0.0, true, {0, 2}, 0},
        BadLinkCase{
            "server_duplicates", "server", {"--duplicate", "0.3", "--delay", "5:5"}, 50, 0, 60, 0.0, true, {0, 2}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cardsim
