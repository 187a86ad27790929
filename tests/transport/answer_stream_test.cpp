// SPDX-License-Identifier: Apache-2.0
// Answers on a connection the card keeps: told apart in the byte stream, and counted, so
// that a late answer is skipped rather than taken for a later call's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "platform/platform.h"
#include "support/dial_in_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/answer_stream.h"
#include "transport/card_registry.h"
#include "transport/ipv4_text.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

const test::Bytes kAccepted = test::AcceptedAnswer();
const test::Bytes kRefused = test::CardReply(0x31, '2');

TEST(AnswerStream, TellsWholeAnswersApartInTheByteStream) {
    struct Case {
        const char* name;
        test::Bytes bytes;
        std::vector<std::size_t> answers;  // lengths taken, in order; a piece stays
    };
    test::Bytes twoTogether = kAccepted;
    twoTogether.insert(twoTogether.end(), kRefused.begin(), kRefused.end());
    // Seven bytes stop one short of the end of the length field (bytes 4 to 7), so the frame's
    // size can't be known yet.
    const test::Bytes half(kAccepted.begin(), kAccepted.begin() + 7);
    test::Bytes noLength = kAccepted;
    noLength[4] = noLength[5] = noLength[6] = noLength[7] = 0;
    test::Bytes huge = kAccepted;
    // Byte 7 is the highest byte of the little-endian length, so the frame now announces at least
    // 0x7F000000 bytes, about 2.1 billion.
    huge[7] = 0x7F;
    const Case cases[] = {
        {"one answer", kAccepted, {kAccepted.size()}},
        {"two in one read", twoTogether, {kAccepted.size(), kRefused.size()}},
        {"a piece", half, {}},
        {"bytes that are no frame are one answer", {'O', 'K', '!'}, {3}},
        {"a frame announcing no length is one answer", noLength, {noLength.size()}},
        {"more than any reply: waits for a full buffer", huge, {}},
    };
    for (const Case& c : cases) {
        AnswerStream stream;
        stream.Received(c.bytes.data(), c.bytes.size());
        std::vector<std::size_t> taken;
        NetReplyBuffer reply;
        // The loop ends only because NextAnswer removes what WholeAnswerLength measured; a piece
        // gives no length and leaves the list empty.
        while (const auto length = stream.WholeAnswerLength()) {
            taken.push_back(*length);
            // With no valid socket and no time to wait, the answer has to come from the bytes
            // already handed to Received.
            stream.NextAnswer(platform::kInvalidSocket, 0, reply);
        }
        EXPECT_EQ(taken, c.answers) << c.name;
    }
}

// A card on the server whose every received frame is handled by a script: answered at
// once, late, twice, in pieces, or not at all.
using Answer = test::CardAnswer;

class AnswersThroughTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        // The receive time-out of 80 ms is what the scripts' delays are measured against: answers
        // 150 or 260 ms late miss it.
        SetTimeOut(80, 80);
        SetReSendTimes(0);
    }
    void TearDown() override {
        // Runs even when an ASSERT leaves a test early. The test's card is already destroyed by
        // then, its thread joined.
        CloseServer();
        ResetSettings();
    }
};

// Results of calls in a row to a card that answers as its script says. A 0 may only come
// from the call's own frame: whatever else the card does, a call gives 2 rather than be
// confirmed by an answer owed to another.
TEST_F(AnswersThroughTheServer, AnAnswerConfirmsOnlyItsOwnCall) {
    struct Case {
        const char* name;
        std::function<Answer(int)> script;
        int lateMs;
        int calls;
        std::function<void(const std::vector<int>&)> check;
    };
    const auto all = [](int expected) {
        return [expected](const std::vector<int>& results) {
            for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], expected) << "call " << i;
        };
    };
    const Case cases[] = {
        {"every answer 260 ms late, the time-out 80 ms", [](int) { return Answer::Late; }, 260, 12, all(2)},
        {"every answer in pieces", [](int) { return Answer::InPieces; }, 0, 8, all(0)},
        {"every answer twice", [](int) { return Answer::Twice; }, 0, 8, all(0)},
        // The dropped frame's answer stays owed: each call's first answer is skipped for
        // it, and the call is confirmed by the answer to its own second frame.
        {"the first frame dropped, then answers at once",
         [](int frame) { return frame == 0 ? Answer::Never : Answer::AtOnce; }, 0, 6, all(0)},
        {"one answer late among prompt ones", [](int frame) { return frame == 1 ? Answer::Late : Answer::AtOnce; }, 150,
         6,
         [](const std::vector<int>& results) {
             EXPECT_EQ(results[0], 0);
             // Frame 1 (the second call's) is answered late: its round-two frame's answer
             // comes after it, still in time.
             for (std::size_t i = 1; i < results.size(); ++i) EXPECT_NE(results[i], 4) << "call " << i;
         }},
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto port = test::TestServerPort(slot);
        ASSERT_EQ(OpenServer(port), 0);
        test::DialInCard card(test::TestAddress(slot));
        ASSERT_TRUE(card.Join(port));
        card.AnswerFrames(c.script, c.lateMs);
        const auto deadline = platform::monotonic_ms() + 3000;
        while (CardRegistry::Instance().FindCard(card.Ip()) == nullptr && platform::monotonic_ms() < deadline) {
            platform::sleep_ms(1);
        }
        std::vector<int> results;
        for (int i = 0; i < c.calls; ++i) results.push_back(StartPlay_Net(card.Ip().c_str(), kNetModeViaServer));
        c.check(results);
        CloseServer();
        ++slot;
    }
}

TEST_F(AnswersThroughTheServer, AnswersNeverSentAreGivenUpOnceTheCardIsLeftAlone) {
    const auto port = test::TestServerPort(0);
    ASSERT_EQ(OpenServer(port), 0);
    // Two frames dropped: two answers owed that never come, more than a call's two frames
    // can get past.
    test::DialInCard card(test::TestAddress(0));
    ASSERT_TRUE(card.Join(port));
    card.AnswerFrames([](int frame) { return frame == 0 || frame == 2 ? Answer::Never : Answer::AtOnce; });
    const auto deadline = platform::monotonic_ms() + 3000;
    while (CardRegistry::Instance().FindCard(card.Ip()) == nullptr && platform::monotonic_ms() < deadline) {
        platform::sleep_ms(1);
    }
    const auto call = [&] { return StartPlay_Net(card.Ip().c_str(), kNetModeViaServer); };
    EXPECT_EQ(call(), 0) << "confirmed by its second frame's answer";
    EXPECT_EQ(call(), 2);
    EXPECT_EQ(call(), 2) << "the answers it got may be owed to the earlier calls";
    // Time passes with no frame to the card: the answers owed since are given up.
    platform::sleep_ms(2100);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(call(), 0);
}

}  // namespace
}  // namespace tavex
