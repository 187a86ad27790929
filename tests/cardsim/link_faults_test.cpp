// SPDX-License-Identifier: Apache-2.0
// The misbehaving link's options and its fates: the same seed gives the same faults, each
// fault comes at about its probability, and values the options cannot take are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cardsim/cardsim_process.h"
#include "cardsim/event_log.h"
#include "cardsim/lines/link_faults.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "tavex.h"

namespace cardsim {
namespace {

// Checks the faults put on the simulated card's link at three levels: the parser of the options,
// the generator that gives each unit its fate, and a running card whose traffic is damaged. The
// generator tests share one fixture with fixed probabilities and compare LinkFaults objects unit
// by unit. The last test sends through the library and watches the card's events. It then stops
// the card and decodes its capture, so that the two records can be held against each other.
struct OptionCase {
    const char* option;
    const char* value;
    bool ok;
};

TEST(LinkFaultOptions, TakeProbabilitiesDelaysAndSeeds) {
    // A probability is a fraction or a percentage, so "0.2" and "20%" both pass, while 1.5 and
    // -0.1 lie outside 0 to 1. A delay may carry a second number after a colon, but then both
    // sides must be there. The long seed is 2^64 - 1, the largest unsigned 64-bit value.
    const OptionCase cases[] = {
        {"--drop", "0.2", true},     {"--drop", "20%", true},
        {"--drop", "1", true},       {"--drop", "1.5", false},
        {"--drop", "-0.1", false},   {"--drop", "", false},
        {"--drop", "%", false},      {"--duplicate", "0x1", false},
        {"--reorder", "0.05", true}, {"--corrupt", "abc", false},
        {"--delay", "250", true},    {"--delay", "250:40", true},
        {"--delay", "250:", false},  {"--delay", ":40", false},
        {"--delay", "-5", false},    {"--seed", "18446744073709551615", true},
        {"--seed", "-1", false},     {"--seed", "7x", false},
    };
    for (const auto& c : cases) {
        LinkFaultSettings settings;
        std::string error;
        EXPECT_EQ(ParseLinkFaultOption(c.option, c.value, settings, error), c.ok) << c.option << " " << c.value;
        // The message must be filled exactly when the value is refused, so a caller can rely on
        // either sign.
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    LinkFaultSettings settings;
    std::string error;
    // "250:40" splits into a delay of 250 and a jitter of 40; the next call adds the drop
    // probability to the same settings.
    ASSERT_TRUE(ParseLinkFaultOption("--delay", "250:40", settings, error));
    EXPECT_EQ(settings.delayMs, 250);
    EXPECT_EQ(settings.jitterMs, 40);
    ASSERT_TRUE(ParseLinkFaultOption("--drop", "20%", settings, error));
    EXPECT_DOUBLE_EQ(settings.drop, 0.2);
    EXPECT_TRUE(IsLinkFaultOption("--seed"));
    EXPECT_FALSE(IsLinkFaultOption("--reply"));
}

class LinkFates : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Events written to /dev/null are discarded; the generator tests look only at the fates
        // returned.
        ASSERT_TRUE(log_.Open("/dev/null", "", error)) << error;
        settings_.drop = 0.2;
        settings_.duplicate = 0.1;
        settings_.reorder = 0.05;
        settings_.corrupt = 0.3;
        settings_.delayMs = 100;
        settings_.jitterMs = 30;
    }
    EventLog log_;
    LinkFaultSettings settings_;
};

TEST_F(LinkFates, RepeatWithTheSeedAndComeAtTheirRates) {
    // Both take the same settings and so the same seed; their fates must agree at each step of the
    // loop.
    LinkFaults first(settings_, "udp", log_), again(settings_, "udp", log_);
    LinkFaultSettings other = settings_;
    other.seed = 2;
    LinkFaults reseeded(other, "udp", log_);
    constexpr int kUnits = 20000;
    int drops = 0, copies = 0, held = 0, damaged = 0, differ = 0;
    for (int i = 0; i < kUnits; ++i) {
        const UnitFate a = first.Next(LinkDirection::In, "peer");
        const UnitFate b = again.Next(LinkDirection::In, "peer");
        const UnitFate c = reseeded.Next(LinkDirection::In, "peer");
        // Equality is needed at each unit, not just in the totals: one draw too many in either
        // object would shift all later fates.
        EXPECT_EQ(a.drop, b.drop);
        EXPECT_EQ(a.delayMs, b.delayMs);
        EXPECT_EQ(a.corruptBit, b.corruptBit);
        // A unit counts once if its drop or its delay differs, since the whole expression is a
        // bool added as 0 or 1.
        differ += a.drop != c.drop || a.delayMs != c.delayMs;
        drops += a.drop;
        // Copies, held and damaged units are counted whether or not the unit is also dropped. If a
        // drop suppressed the copy, about 0.8 * 0.1 * 20000 = 1600 would be seen instead of 2000,
        // far outside the tolerance of 170.
        copies += a.duplicate;
        held += a.holdBack;
        damaged += a.corrupt;
        // A delay of 100 with a jitter of 30 must stay within 70 to 130, both ends included.
        EXPECT_GE(a.delayMs, 70);
        EXPECT_LE(a.delayMs, 130);
        // The bit is an index into one byte, 0 to 7, and must be in range even for a unit that is
        // not corrupted.
        EXPECT_GE(a.corruptBit, 0);
        EXPECT_LT(a.corruptBit, 8);
    }
    // Within 4 standard deviations of 20000 draws.
    EXPECT_NEAR(drops, 0.2 * kUnits, 240);
    // The deviation is sqrt(20000 * 0.1 * 0.9), about 42.4, and four of them give 170. The other
    // tolerances follow from their own probabilities in the same way.
    EXPECT_NEAR(copies, 0.1 * kUnits, 170);
    EXPECT_NEAR(held, 0.05 * kUnits, 125);
    EXPECT_NEAR(damaged, 0.3 * kUnits, 260);
    EXPECT_GT(differ, kUnits / 2);
}

TEST_F(LinkFates, EachDirectionCountsItsOwnUnits) {
    // Sending more one way does not change what happens to the other way's units.
    LinkFaults quiet(settings_, "tcp", log_), busy(settings_, "tcp", log_);
    // These outgoing units come first on purpose. With one random sequence shared by both
    // directions, the first incoming unit of busy would use later draws than that of quiet, and
    // the comparison below would fail.
    for (int i = 0; i < 100; ++i) busy.Next(LinkDirection::Out, "peer");
    for (int i = 0; i < 100; ++i) {
        const UnitFate a = quiet.Next(LinkDirection::In, "peer");
        const UnitFate b = busy.Next(LinkDirection::In, "peer");
        EXPECT_EQ(a.drop, b.drop);
        EXPECT_EQ(a.delayMs, b.delayMs);
    }
}

// The payloads to the card's ports in a capture the card wrote, as hex, in order.
std::vector<std::string> CapturedToCard(const std::string& path) {
    const std::string file = test::CardSimProcess::ReadFile(path);
    std::vector<std::string> payloads;
    // Network fields have the high byte first: bytes 0x22 0x60 give 0x2260, which is 8800.
    auto u16 = [&](std::size_t at) {
        return (static_cast<unsigned char>(file[at]) << 8) | static_cast<unsigned char>(file[at + 1]);
    };
    // A pcap file starts with a 24-byte header, and each record has 16 more bytes before its
    // packet.
    for (std::size_t at = 24; at + 16 <= file.size();) {
        // The captured length is read low byte first and from its two low bytes only, so it must
        // be below 65536.
        const std::size_t kept =
            static_cast<unsigned char>(file[at + 8]) | (static_cast<unsigned char>(file[at + 9]) << 8);
        const std::size_t packet = at + 16;
        // Moving on before the checks lets the later continue go straight to the next record. A
        // record that runs past the end of the file, or is too short for an Ethernet and a minimal
        // IPv4 header (14 + 20 bytes), ends the walk.
        at = packet + kept;
        if (at > file.size() || kept < 14 + 20) break;
        const std::size_t ip = packet + 14;
        // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20 bytes.
        const std::size_t ipLength = (static_cast<unsigned char>(file[ip]) & 0x0F) * 4u;
        const bool tcp = file[ip + 9] == 6;
        const std::size_t transport = ip + ipLength;
        const unsigned to = u16(transport + 2);
        // TCP keeps its header length in words in the high four bits, so 0x80 means 32 bytes; a
        // UDP header has a fixed 8.
        const std::size_t header = tcp ? (static_cast<unsigned char>(file[transport + 12]) >> 4) * 4u : 8u;
        // The end comes from the IP total length and not from the captured size, which may include
        // Ethernet padding.
        const std::size_t end = ip + static_cast<std::size_t>(u16(ip + 2));
        // Replies from the card go to other ports, and TCP handshakes and bare acknowledgements
        // carry no payload; both are passed over.
        if ((to != 8800 && to != 8900) || transport + header >= end) continue;
        std::string hex;
        for (std::size_t i = transport + header; i < end; ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(file[i]));
            hex += digits;
        }
        payloads.push_back(hex);
    }
    return payloads;
}

// A damaged frame still reaches the card, one bit changed, on the datagram line and on
// a stream line alike; the card's capture holds what it received, damage and all.
TEST(LinkCorruption, ChangesWhatTheCardReceives) {
    const std::string clean = "fe5c4b8913000000510000000000000000ffff";  // StartPlay as sent
    const std::string ip = tavex::test::TestAddress();
    // A probability of 1 damages each unit, and the fixed seed makes the damage the same on each
    // run.
    test::CardSimProcess card(
        {"--address", ip, "--listen", "--corrupt", "1", "--seed", "5", "--pcap", "{dir}/card.pcap"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    tavex::ResetSettings();
    // A damaged frame may go unanswered, so short timeouts keep StartPlay_Net from holding up the
    // test; its result is ignored below for the same reason.
    SetTimeOut(40, 40);
    for (const auto& [mode, channel] : {std::pair{1, "udp"}, std::pair{2, "tcp"}}) {
        StartPlay_Net(ip.c_str(), mode);
        const std::string where = std::string("\"channel\":\"") + channel + "\"";
        // The card logs what it made of the damaged frame, answered or not.
        const auto arrived = [&] {
            return !card.Events({where, "\"event\":\"frame\""}).empty() ||
                   !card.Events({where, "\"event\":\"error\""}).empty();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!arrived() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(arrived()) << test::CardSimProcess::ReadFile(card.events());
        EXPECT_FALSE(card.Events({"\"event\":\"link\"", where, "\"direction\":\"in\"", "corrupt"}).empty()) << channel;
        // The undamaged bytes must not show up in any event of this channel.
        EXPECT_TRUE(card.Events({where, clean}).empty()) << channel;
    }
    // The card is stopped before its capture is read, so the file is no longer growing.
    card.Stop();
    const auto captured = CapturedToCard(card.dir() + "/card.pcap");
    // One payload for each channel; a frame sent a second time would make the count too high.
    EXPECT_EQ(captured.size(), 2u);
    for (const std::string& payload : captured) {
        EXPECT_NE(payload, clean);
        // Flipping a bit changes a byte's value but not the length of the frame.
        EXPECT_EQ(payload.size(), clean.size());
        EXPECT_FALSE(card.Events({"\"hex\":\"" + payload + "\""}).empty()) << payload << " is not what the card read";
    }
}

}  // namespace
}  // namespace cardsim
