// SPDX-License-Identifier: Apache-2.0
#include "transport/ipv4_text.h"

#include <gtest/gtest.h>

namespace tavex {
namespace {

TEST(Ipv4Text, FormatIsDottedDecimalWithoutLeadingZeros) {
    struct Case {
        std::uint32_t address;
        const char* text;
    };
    for (const Case& c : {Case{0xC0A800E7u, "192.168.0.231"}, Case{0u, "0.0.0.0"}, Case{0x0A000102u, "10.0.1.2"},
                          Case{0xFFFFFFFFu, "255.255.255.255"}}) {
        EXPECT_EQ(FormatDottedIpv4(c.address), c.text);
        EXPECT_EQ(ParseDottedIpv4(c.text), c.address);
    }
}

}  // namespace
}  // namespace tavex
