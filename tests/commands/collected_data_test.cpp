#include "commands/collected_data.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/test_bytes.h"

namespace tavex {
namespace {

using test::Hex;

TEST(CollectedValue, Payloads) {
    EXPECT_EQ(EncodeCollectedValue("2015", 41, 1, 1, 1)->bytes(), Hex("29 00 11 11 04 32 30 31 35"));
    EXPECT_EQ(EncodeCollectedValue("", 41, 5, 2, 7)->bytes(), Hex("29 00 55 27 00"));
    // Values beyond a nibble run into the other half, as the card expects them raw.
    EXPECT_EQ(EncodeCollectedValue("", 0x129, 0x12, 0, 0x1F)->bytes(), Hex("29 00 32 1F 00"));
    ASSERT_TRUE(EncodeCollectedValue(std::string(255, 'x'), 1, 0, 0, 0));
    EXPECT_EQ(EncodeCollectedValue(std::string(255, 'x'), 1, 0, 0, 0)->data[4], 0xFF);
    EXPECT_FALSE(EncodeCollectedValue(std::string(256, 'x'), 1, 0, 0, 0));
}

}  // namespace
}  // namespace tavex
