// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"
#include "support/fake_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::CardReply;

// Checks how reply bytes become a result, for network and serial lines separately, and how the
// expected length of a reply is worked out. The network tests pass each reply through a
// zero-filled 1024-byte buffer, so a missing reply looks like all zeros instead of an empty span.
// Serial replies are judged at their real length, which makes too-short input a case of its own.
Bytes NetBuffer(Bytes reply) {
    reply.resize(1024, 0);  // the buffer is zeroed before each attempt
    return reply;
}

TEST(JudgeNetReply, Table) {
    struct Case {
        const char* name;
        Bytes reply;
        // The result held before this reply. A recognised reply with an unlisted status stops the
        // exchange but leaves this value alone, and an unrecognised one leaves it alone without
        // stopping. In the hand-written rows byte 8 is the command and byte 17 the status: '1'
        // gives 0, '2' gives 3 and '3' gives 4.
        int resultSoFar;
        bool stop;
        int result;
    } cases[] = {
        {"accepted 0x81", CardReply(0x81, '1'), 1, true, 0},
        {"refused 2", CardReply(0x81, '2'), 1, true, 3},
        {"refused 3", CardReply(0x81, '3'), 1, true, 4},
        {"content accepted 0x31", CardReply(0x31, '1'), 2, true, 0},
        {"multimedia 0x6C", CardReply(0x6C, '1'), 1, true, 0},
        {"multimedia 0x78 refused", CardReply(0x78, '2'), 1, true, 3},
        {"unlisted status keeps result 1", CardReply(0x81, '9'), 1, true, 1},
        {"unlisted status keeps result 2", CardReply(0x81, '9'), 2, true, 2},
        {"voice O", CardReply(0x68, 'O'), 1, true, 0},
        {"voice 1 not recognised", CardReply(0x68, '1'), 2, false, 2},
        {"echo of the sent command", CardReply(0x51, '1'), 1, false, 1},
        {"no reply: zeros", Bytes{}, 1, false, 1},
        {"bad magic byte 0", Bytes{0xFD, 0x5C, 0x4B, 0x89, 0, 0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, '1'}, 1, false, 1},
        {"bytes 1 and 2 not examined", Bytes{0xFE, 0, 0, 0x89, 0, 0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, '1'}, 1, true,
         0},
    };
    for (const auto& c : cases) {
        const Bytes buffer = NetBuffer(c.reply);
        const NetVerdict verdict = JudgeNetReply(buffer, c.resultSoFar);
        EXPECT_EQ(verdict.stop, c.stop) << c.name;
        EXPECT_EQ(verdict.result, c.result) << c.name;
    }
}

// There is no earlier result to keep here, so whatever is not recognised gives 1. The status is at
// byte 17 in the standard form but at byte 6 in the RS485 form, where six bytes are therefore one
// too few.
TEST(JudgeComReply, Table) {
    struct Case {
        const char* name;
        Bytes reply;
        int result;
    } cases[] = {
        {"nothing", Bytes{}, 1},
        {"not FE", Bytes{0x00, 0x97, 0, 0, 0, 0, '1'}, 1},
        {"standard accepted", CardReply(0x81, '1'), 0},
        {"standard O", CardReply(0x12, 'O'), 0},
        {"standard refused 2", CardReply(0x81, '2'), 3},
        {"standard status 3 is only a failure on serial lines", CardReply(0x81, '3'), 1},
        {"standard too short for the status", Bytes{0xFE, 0x5C, 0x4B, 0x89, 0, 0, 0, 0}, 1},
        {"RS485 O at 6", Bytes{0xFE, 0x01, 0, 5, 0x99, 0x73, 'O'}, 0},
        {"RS485 97 with 1", Bytes{0xFE, 0x97, 0, 5, 0, 0, '1'}, 0},
        {"RS485 97 with 00", Bytes{0xFE, 0x97, 0, 5, 0, 0, 0x00}, 0},
        {"RS485 97 too short for byte 6", Bytes{0xFE, 0x97, 0, 5, 0, 0}, 1},
        {"RS485 other byte 1", Bytes{0xFE, 0x98, 0, 5, 0, 0, '1'}, 1},
        {"RS485 97 with 2", Bytes{0xFE, 0x97, 0, 5, 0, 0, '2'}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeComReply(c.reply), c.result) << c.name;
}

// A standard reply needs 8 bytes before its length field is complete, hence no answer for 3 or 7.
// RS485 announces 7 and adds the two bytes it leaves out, giving 9. Bytes that fit neither form
// report their own size, so nobody waits for more.
TEST(ExpectedReplyLength, TellsWhenAReplyIsWhole) {
    const Bytes standard = CardReply(0x81, '1');
    EXPECT_FALSE(ExpectedReplyLength(std::span(standard.data(), 3)));
    EXPECT_FALSE(ExpectedReplyLength(std::span(standard.data(), 7)));
    EXPECT_EQ(ExpectedReplyLength(std::span(standard.data(), 8)), standard.size());
    const Bytes rs485{0xFE, 0x97, 0x00, 0x07, 0, 0, '1', 0, 0};
    EXPECT_EQ(ExpectedReplyLength(rs485), 9u);
    const Bytes garbage{0x41, 0x42};
    EXPECT_EQ(ExpectedReplyLength(garbage), 2u);
}

}  // namespace
}  // namespace tavex
