// SPDX-License-Identifier: Apache-2.0
// The answers the preview's stand-in card writes byte by byte are the virtual card's own,
// which it builds with the library's frame builder: for every shape and status.
#include <gtest/gtest.h>

#include "cardpanel/card_answer.h"
#include "cardsim/reply_policy.h"

namespace cardsim {
namespace {

TEST(CardAnswer, IsTheVirtualCardsAnswer) {
    using Kind = ReplyShape::Kind;
    const struct {
        const char* name;
        ReplyShape shape;
    } shapes[] = {
        {"standard internal text", {Kind::Standard, 0x31, 0, 0, false}},
        {"standard acknowledge", {Kind::Standard, replies::kAcknowledge, 0, 0, false}},
        {"short RS485", {Kind::Short, 0x35, 0x68, 0, false}},
        {"short bar screen", {Kind::Short, 0x61, 0x01, 0, false}},
        {"short voice", {Kind::VoiceShort, replies::kAcknowledge, 0, 7, false}},
        {"accepted with O", {Kind::Standard, 0x33, 0, 0, true}},
    };
    for (const auto& s : shapes) {
        const auto accepted = BuildReply(s.shape, {ReplyPolicy::Kind::Accept, 0});
        ASSERT_EQ(accepted.size(), 1u) << s.name;
        EXPECT_EQ(cardpanel::AnswerBytes(s.shape, cardpanel::AcceptStatus(s.shape)), accepted[0].bytes) << s.name;
    }
    // Refusals are standard answers whatever the shape; their statuses are "2" and "3".
    const ReplyShape standard{Kind::Standard, 0x31, 0, 0, false};
    for (const auto& [kind, status] :
         {std::pair{ReplyPolicy::Kind::Refuse2, '2'}, std::pair{ReplyPolicy::Kind::Refuse3, '3'}}) {
        EXPECT_EQ(cardpanel::AnswerBytes(standard, static_cast<std::uint8_t>(status)),
                  BuildReply(standard, {kind, 0})[0].bytes);
    }
    EXPECT_TRUE(cardpanel::AnswerBytes({}, '1').empty());
}

}  // namespace
}  // namespace cardsim
