// SPDX-License-Identifier: Apache-2.0
// Calls through the card server's line as a host makes them: one call of several frames
// (an image group, a program, multimedia, a batch), then calls of one frame each, to a
// virtual card that dials in. Each call awaits exactly the answers the card gives for it;
// a call that counted one answer per frame it wrote left every later call skipping its
// own answer and sending its frames twice.
//
// Each row runs once with a prompt card (every call confirmed, every frame at the card
// once) and once with a link delay longer than the multi-frame call's time-out, so that
// its late answers meet the calls that follow (those must still be confirmed by their
// own answers, their frames at the card once).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"
#include "transport/card_registry.h"

namespace cardsim {
namespace {

using tavex::test::TestAddress;
using tavex::test::TestServerPort;
using test::CardSimProcess;

constexpr int kViaServer = 3;
constexpr int kFollowingCalls = 10;
constexpr int kPauseMs = 20;               // after each frame on the server line
constexpr int kFollowingTimeOutMs = 1000;  // a call that waits past its own answer waits this long
constexpr int kLinkDelayMs = 40;           // each way, in the delayed runs
constexpr int kShortTimeOutMs = 30;        // the multi-frame call's, in the delayed runs: its answers come late

struct Pictures {
    tavex::test::TempDir dir;
    std::string Picture(const std::string& name, int width, int height) const {
        tavex::test::TestImage image(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((x / 8 + y / 8) % 2 == 0) image.at(x, y) = tavex::test::kBlack;
            }
        }
        return dir.Write(name, tavex::test::EncodeBmp(image));
    }
};

struct MultiFrameCall {
    const char* name;
    std::function<int(const char* ip, const Pictures& pictures)> call;
    int framesAtCard;  // what a prompt card receives for it
};

// The show-page frame of page p, as the card logs it.
std::string PageFrameHex(int page) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "fe5c4b8915000000660000000002000000%02x%02xffff", page & 0xFF, ~page & 0xFF);
    return hex;
}

const MultiFrameCall kMultiFrameCalls[] = {
    {"image group of one fragment",
     [](const char* ip, const Pictures& p) {
         return SendImageGroup_Net(p.Picture("a.bmp", 64, 32).c_str(), ip, kViaServer, 64, 32, 71, 0, 0, 0, 0, 1, 0, 1,
                                   1);
     },
     1},
    // 3 planes of 128 x 64: 3072 bytes, two fragments.
    {"image group of two fragments",
     [](const char* ip, const Pictures& p) {
         return SendImageGroup_Net(p.Picture("a.bmp", 128, 64).c_str(), ip, kViaServer, 128, 64, 72, 2, 0, 0, 0, 1, 0,
                                   1, 1);
     },
     2},
    // Three images of 3 planes of 192 x 64: 13824 bytes, seven fragments in the last call.
    {"image group of three images, many fragments",
     [](const char* ip, const Pictures& p) {
         const std::string a = p.Picture("a.bmp", 192, 64), b = p.Picture("b.bmp", 192, 64);
         int result = 0;
         for (int image = 1; image <= 3 && result == 0; ++image) {
             result = SendImageGroup_Net((image == 2 ? b : a).c_str(), ip, kViaServer, 192, 64, 73, 2, 0, 0, 0, 1, 0,
                                         image, 3);
         }
         return result;
     },
     7},
    // The index, the text's material, and the two pictures' group (2 x 3072 bytes: three
    // fragments in one call).
    {"program with an image-group template",
     [](const char* ip, const Pictures& p) {
         const std::string pictures = p.Picture("a.bmp", 128, 64) + "," + p.Picture("b.bmp", 128, 64);
         if (AddShowPage(1, "00:00", "24:00", 0) != 0 || AddArea(1, 0, 0, 128, 64) != 0 ||
             AddTemplate_ImageGroup(1, pictures.c_str(), 74, 2, 1, 1, 1) != 0 || AddArea(1, 0, 64, 64, 16) != 0 ||
             AddTemplate_InternalText(1, "AB", 75, 0, 9, 1, 1, 3, 1, 3, 0) != 0) {
             return -1;
         }
         return SendTemplateData_Net(ip, kViaServer);
     },
     5},
    // 3072 bytes in 960-byte fragments, each a call of its own.
    {"multimedia in four fragments",
     [](const char* ip, const Pictures& p) {
         return SendMultimedia_Net(p.Picture("a.bmp", 128, 64).c_str(), ip, kViaServer, 1, 0, 0, 128, 64, 2, 0, 0);
     },
     4},
    {"internal-text batch of three",
     [](const char* ip, const Pictures&) {
         int result = 0;
         for (int i = 1; i <= 3 && result == 0; ++i) {
             result = SendMulInternalText_Net("AB", ip, kViaServer, 64, 16, 80 + i, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, i, 3);
         }
         return result;
     },
     1},
    {"collected-data batch of three",
     [](const char* ip, const Pictures&) {
         int result = 0;
         for (int i = 1; i <= 3 && result == 0; ++i) {
             result = SendMulCollectionData_Net("25", ip, kViaServer, 40 + i, 0, 1, 2, 3, i, 3);
         }
         return result;
     },
     1},
};

struct Row {
    const MultiFrameCall* first;
    bool delayed;
    int threads;  // the following calls come from this many threads at once
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.first->name << (row.delayed ? ", delayed link" : "") << ", " << row.threads << " thread(s)";
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const MultiFrameCall& call : kMultiFrameCalls) {
        rows.push_back({&call, false, 1});
        rows.push_back({&call, true, 1});
    }
    // Calls from several threads queue on the card's connection after the group.
    rows.push_back({&kMultiFrameCalls[1], false, 4});
    rows.push_back({&kMultiFrameCalls[1], true, 4});
    return rows;
}

class ServerLineAnswers : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        tavex::ResetSettings();
        SetReSendTimes(0);
    }
    void TearDown() override {
        CloseServer();
        tavex::ResetSettings();
    }
};

TEST_P(ServerLineAnswers, EveryCallTakesItsOwnAnswerAndEveryFrameArrivesOnce) {
    const Row& row = GetParam();
    const std::string ip = TestAddress();
    ASSERT_EQ(OpenServer(TestServerPort()), 0);
    std::vector<std::string> args = {"--address", ip, "--connect",
                                     TestAddress(1) + ":" + std::to_string(TestServerPort())};
    if (row.delayed) args.insert(args.end(), {"--delay", std::to_string(kLinkDelayMs)});
    CardSimProcess card(args);
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const auto registered = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!tavex::CardRegistry::Instance().FindCard(ip) && std::chrono::steady_clock::now() < registered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(tavex::CardRegistry::Instance().FindCard(ip), nullptr) << card.output();

    const Pictures pictures;
    if (row.delayed) {
        SetTimeOut(kFollowingTimeOutMs, kShortTimeOutMs);
    } else {
        SetTimeOut(kFollowingTimeOutMs, kFollowingTimeOutMs);
    }
    const int first = row.first->call(ip.c_str(), pictures);
    if (row.delayed) {
        EXPECT_TRUE(first == 0 || first == 2) << "the multi-frame call gave " << first;
    } else {
        EXPECT_EQ(first, 0) << "the multi-frame call";
    }
    SetTimeOut(kFollowingTimeOutMs, kFollowingTimeOutMs);

    // Page numbers make each following call's frame its own.
    std::vector<int> results(kFollowingCalls, -1);
    std::vector<long> elapsedMs(kFollowingCalls, 0);
    const auto callPage = [&](int i) {
        const auto start = std::chrono::steady_clock::now();
        results[i] = PlayShowPage_Net(ip.c_str(), kViaServer, 100 + i);
        elapsedMs[i] = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    if (row.threads == 1) {
        for (int i = 0; i < kFollowingCalls; ++i) callPage(i);
    } else {
        std::vector<std::thread> threads;
        for (int t = 0; t < row.threads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = t; i < kFollowingCalls; i += row.threads) callPage(i);
            });
        }
        for (auto& thread : threads) thread.join();
    }

    const auto frameEvents = [&] { return card.Events({"\"event\":\"frame\"", "\"channel\":\"server\""}).size(); };
    const std::size_t expected = static_cast<std::size_t>(kFollowingCalls + row.first->framesAtCard);
    const auto logged = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (frameEvents() < expected && std::chrono::steady_clock::now() < logged) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < kFollowingCalls; ++i) {
        EXPECT_EQ(results[i], 0) << "following call " << i;
        EXPECT_EQ(card.Events({"\"event\":\"frame\"", "\"hex\":\"" + PageFrameHex(100 + i) + "\""}).size(), 1u)
            << "the frame of following call " << i << " reached the card this often";
        // Its own answer comes within the pause and the link's round trip; a call that
        // skipped it waits out a whole time-out and sends again.
        const long allowed = kPauseMs + (row.delayed ? 2 * kLinkDelayMs : 0) + kFollowingTimeOutMs / 2;
        if (row.threads == 1) {
            EXPECT_LT(elapsedMs[i], allowed) << "following call " << i;
        }
    }
    if (!row.delayed) {
        EXPECT_EQ(frameEvents(), expected) << "frames at the card: the multi-frame call's and one per following call";
    }
    EXPECT_TRUE(card.Events({"\"event\":\"error\""}).empty()) << card.output();
}

INSTANTIATE_TEST_SUITE_P(AfterEachMultiFrameCall, ServerLineAnswers, ::testing::ValuesIn(Rows()), [](const auto& info) {
    std::string name = std::string(info.param.first->name) + (info.param.delayed ? "_delayed" : "") +
                       (info.param.threads > 1 ? "_threads" : "");
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace
}  // namespace cardsim
