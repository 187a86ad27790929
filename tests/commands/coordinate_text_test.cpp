// SPDX-License-Identifier: Apache-2.0
#include "commands/coordinate_text.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_traffic.h"
#include "protocol/send_result.h"

namespace tavex {
namespace {

using test::Hex;

using CoordinateText = test::CommandTraffic;

TEST(CoordinateTextEncoder, TheLengthByteBoundsTheText) {
    const std::string longest(255, 'x');
    // Coordinates keep their low 16 bits, so -8 becomes F8 FF and 65538 becomes 02 00. The last
    // two arguments share a byte by shift and OR: 1 and 0x12 overlap and give 0x12.
    const auto payload = EncodeCoordinateText(longest, -8, 65536 + 2, 0, 1, 0x12);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->size(), 9u + 255u);
    const auto bytes = payload->bytes();
    EXPECT_EQ(test::Bytes(bytes.begin(), bytes.begin() + 9), Hex("80 F8 FF 02 00 00 00 12 FF"));
    EXPECT_FALSE(EncodeCoordinateText(longest + "x", 0, 0, 0, 0, 0));
}

TEST_F(CoordinateText, PayloadsAndRefusals) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    ASSERT_EQ(SendCoordinateText_Net("AB", card_, 1, 16, 8, 1, 2, 3), SendResult::Confirmed);
    EXPECT_EQ(card.Datagrams().back(), test::StandardFrame(0x60, 0, Hex("80 10 00 08 00 00 01 23 02 41 42")));
    EXPECT_EQ(card.Datagrams().back().size(), 30u);
    // An empty text is still sent, with length 0.
    ASSERT_EQ(SendCoordinateText_Net("", card_, 1, 300, 0x10005, 0x101, 0x12, 0x0F), SendResult::Confirmed);
    EXPECT_EQ(card.Datagrams().back(), test::StandardFrame(0x60, 0, Hex("80 2C 01 05 00 00 01 2F 00")));

    const std::string tooLong(256, 'x');
    EXPECT_EQ(SendCoordinateText_Net(tooLong.c_str(), card_, 1, 0, 0, 0, 0, 0), SendResult::Failed);
    EXPECT_EQ(SendCoordinateText_Net(nullptr, card_, 1, 0, 0, 0, 0, 0), SendResult::Failed);
    EXPECT_EQ(SendCoordinateText_Net("AB", nullptr, 1, 0, 0, 0, 0, 0), SendResult::Failed);
    // The three refused calls add no datagram.
    EXPECT_EQ(card.Datagrams().size(), 2u);
}

}  // namespace
}  // namespace tavex
