// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "protocol/command_catalogue.h"

namespace tavex {
namespace {

// Two names for one byte inside a list would make the card's decoder and the library
// disagree about what was sent; a name used twice would hide one of them.
void ExpectDistinct(const char* list, std::span<const NamedByte> entries) {
    std::set<int> values;
    std::set<std::string> names;
    for (const NamedByte& entry : entries) {
        EXPECT_TRUE(values.insert(entry.value).second) << list << ": value of " << entry.name << " twice";
        EXPECT_TRUE(names.insert(entry.name).second) << list << ": name " << entry.name << " twice";
    }
}

TEST(CommandCatalogue, EveryListNamesEachByteOnce) {
    ExpectDistinct("commands", kCommandBytes);
    ExpectDistinct("RS485 codes", kRs485Codes);
    ExpectDistinct("bar-screen codes", kBarScreenCodes);
    ExpectDistinct("reply commands", kReplyCommandBytes);
    ExpectDistinct("content kinds", kContentKinds);
}

TEST(CommandCatalogue, FrameMarksAreTheMagicsEnds) {
    EXPECT_EQ(kFrameStart, 0xFE);
    EXPECT_EQ(kStandardMark, 0x89);
}

}  // namespace
}  // namespace tavex
