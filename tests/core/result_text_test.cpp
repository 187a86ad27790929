// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tavex.h"

namespace {

// Every documented result has a text of its own; a number outside the table is named as
// such rather than given a neighbour's meaning.
TEST(ResultText, EachDocumentedResultHasItsOwnText) {
    const std::string unknown = TavexResultText(-1);
    std::set<std::string> texts;
    for (const int result : {TAVEX_RESULT_CONFIRMED, TAVEX_RESULT_FAILED, TAVEX_RESULT_NO_REPLY, TAVEX_RESULT_REFUSED,
                             TAVEX_RESULT_REFUSED_STATUS3, TAVEX_RESULT_LINE_NOT_OPEN, TAVEX_RESULT_NOT_SENT}) {
        const std::string text = TavexResultText(result);
        EXPECT_NE(text, unknown) << result;
        EXPECT_TRUE(texts.insert(text).second) << result << " shares its text: " << text;
    }
    for (const int other : {5, 101, 103, 200, 202, -2147483647 - 1})
        EXPECT_EQ(TavexResultText(other), unknown) << other;
}

}  // namespace
