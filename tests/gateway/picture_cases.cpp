// SPDX-License-Identifier: Apache-2.0
// Picture commands for two cards at once: an images and a program command run side by
// side (a program converts its own pictures), two of one kind one after the other (the
// image group and the page list are the library's, one per process); either way each
// card gets exactly its own pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <set>
#include <thread>

#include "gateway/fleet.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;
using Clock = std::chrono::steady_clock;

// A 24-bit BMP of w x h pixels, all red.
std::string Bmp(int w, int h) {
    const int row = (w * 3 + 3) / 4 * 4;
    const std::uint32_t data = static_cast<std::uint32_t>(row * h);
    std::string b = "BM";
    const auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(54 + data, 4), put(0, 4), put(54, 4);
    put(40, 4), put(static_cast<std::uint32_t>(w), 4), put(static_cast<std::uint32_t>(h), 4), put(1, 2), put(24, 2);
    put(0, 4), put(data, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) b += std::string("\x00\x00\xff", 3);
        b += std::string(static_cast<std::size_t>(row - w * 3), '\0');
    }
    return b;
}

// What the card decoded of the frames it got: each picture fragment as "uid/bytes", each
// text as "uid:text", each program as "program:uid,uid,...".
std::multiset<std::string> Decoded(const CardSimProcess& card) {
    std::multiset<std::string> seen;
    for (const auto& line : CardFrames(card)) {
        const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        if (!e.is_object() || !e.contains("fields")) continue;
        const nlohmann::json& f = e["fields"];
        if (f.contains("program")) {
            std::string uids;
            for (const auto& page : f["program"]["pages"]) {
                for (const auto& t : page["templates"]) uids += (uids.empty() ? "" : ",") + t.value("uid", "");
            }
            seen.insert("program:" + uids);
        }
        for (const auto& r : f.value("records", nlohmann::json::array())) {
            if (r.contains("fragment_bytes")) seen.insert(r.value("uid", "") + "/" + std::to_string(r["fragment_bytes"].get<int>()));
            if (r.contains("text")) seen.insert(r.value("uid", "") + ":" + r.value("text", ""));
        }
    }
    return seen;
}

// When the card got its first frame: ms since the epoch, from its event's "time" (UTC or
// local, the same for every card on this machine); -1 when it got none.
long long FirstFrameMs(const CardSimProcess& card) {
    const auto frames = CardFrames(card);
    if (frames.empty()) return -1;
    const nlohmann::json e = nlohmann::json::parse(frames.front(), nullptr, false);
    std::tm t{};
    int ms = 0;
    if (!e.is_object() || std::sscanf(e.value("time", "").c_str(), "%d-%d-%dT%d:%d:%d.%d", &t.tm_year, &t.tm_mon,
                                      &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &ms) != 7) {
        return -1;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<long long>(timegm(&t)) * 1000 + ms;
}

// Waits until the card has decoded a frame (its event file, which it writes as frames
// come); false after the time-out.
bool WaitForFrame(const CardSimProcess& card, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CardFrames(card).empty()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using Pictures = OneBroker;

TEST_F(Pictures, AnImagesAndAProgramCommandRunTogetherTwoOfOneKindInTurnEachCardGetsItsOwn) {
    Watcher& watcher = watcher_;
    TempDir files;
    files.File("small.bmp", Bmp(16, 8));
    files.File("wide.bmp", Bmp(64, 32));
    files.File("show.txt", "page 1 00:00 24:00\narea 0 0 64 32\ntext \"Hi\" uid=5\nimages wide.bmp uid=6\n");
    // The first card of each pair never answers: its command holds its turn for at least
    // the whole time-out, while the second card's command is sent.
    const int timeoutMs = 1000;
    GatewayProcess a("a", GatewayPort(0), {"--files", files.path(), "--timeout", std::to_string(timeoutMs), "--retries", "0"});
    ASSERT_TRUE(a.WaitReady()) << a.process().output();

    const nlohmann::json images = {{"command", "images"}, {"width", 16}, {"height", 8}, {"uid", 11}, {"args", {"small.bmp"}}};
    const nlohmann::json program = {{"command", "program"}, {"args", {"show.txt"}}};
    const std::multiset<std::string> imagesAtCard = {"000000011/16"};
    const std::multiset<std::string> programAtCard = {"program:000000005,000000006", "000000005:Hi", "000000006/256"};
    struct Case {
        const char* first;
        const char* second;
        bool together;
    };
    const Case cases[] = {
        {"images", "program", true},
        {"program", "images", true},
        {"images", "images", false},
        {"program", "program", false},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        const std::string silentIp = CardIp(k);
        const std::string quickIp = CardIp(k + 1);
        CardSimProcess silent({"--address", silentIp, "--connect", "127.0.0.1:" + std::to_string(GatewayPort(0)),
                               "--reply", "silent"});
        auto quick = DialingCard(k + 1, {GatewayPort(0)});
        k += 2;
        ASSERT_FALSE(watcher.WaitFor(CardOnline(silentIp, "a"), HeldBy("a")).is_null());
        ASSERT_FALSE(watcher.WaitFor(CardOnline(quickIp, "a"), HeldBy("a")).is_null());
        const auto command = [&](const char* kind, const std::string& id) {
            nlohmann::json m = std::string(kind) == "images" ? images : program;
            m["id"] = id;
            return m.dump();
        };
        const std::string firstId = std::string("first-") + std::to_string(k);
        const std::string secondId = std::string("second-") + std::to_string(k);
        watcher.link().Publish(Topic("cards", silentIp, "command"), command(c.first, firstId), false);
        ASSERT_TRUE(WaitForFrame(silent, 15000)) << a.process().output();
        watcher.link().Publish(Topic("cards", quickIp, "command"), command(c.second, secondId), false);

        const nlohmann::json second = watcher.WaitForId(CardResult(quickIp, "a"), secondId, 15000);
        EXPECT_EQ(second.value("name", ""), "confirmed") << second.dump();
        if (c.together) {
            // Done while the first still waits for its card.
            EXPECT_TRUE(watcher.WaitForId(CardResult(silentIp, "a"), firstId, 0).is_null());
        }
        const nlohmann::json first = watcher.WaitForId(CardResult(silentIp, "a"), firstId, 15000);
        EXPECT_EQ(first.value("name", ""), "no-reply") << first.dump();
        // In turn, the second card's first frame comes only once the first command has
        // waited out its time-out; together, long before.
        const long long apartMs = FirstFrameMs(*quick) - FirstFrameMs(silent);
        if (c.together) {
            EXPECT_LT(apartMs, timeoutMs);
        } else {
            EXPECT_GE(apartMs, timeoutMs - 100);
        }

        const auto own = [&](const char* kind) { return std::string(kind) == "images" ? imagesAtCard : programAtCard; };
        EXPECT_EQ(Decoded(*quick), own(c.second));
        // The silent card stopped the first command at its first frame (sent again, maybe),
        // which is its own.
        const auto atSilent = Decoded(silent);
        ASSERT_FALSE(atSilent.empty());
        for (const auto& item : atSilent) EXPECT_EQ(own(c.first).count(item), 1u) << item;
    }
}

}  // namespace
}  // namespace tavex::test
