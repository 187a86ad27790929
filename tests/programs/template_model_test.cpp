// SPDX-License-Identifier: Apache-2.0
#include "programs/page_list.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tavex.h"

namespace tavex {
namespace {

// The whole tree as text, to see that a refused call changed nothing.
std::string Shape() {
    // Only the fields printed here take part in the comparison: a change in a colour mode, for
    // instance, would not show.
    std::ostringstream out;
    for (const ShowPage& page : ThePageList()) {
        out << "page " << page.PageNo << " " << page.StartTime << "-" << page.EndTime << " " << page.PageParam << "\n";
        for (const ShowArea& area : page.Areas) {
            out << " area " << area.X << "," << area.Y << " " << area.Width << "x" << area.Height << "\n";
            for (const TemplateItem& item : area.Templates) {
                out << "  " << item.Kind << " '" << item.Text << "' uid " << item.Uid << " images "
                    << item.ImageList.size() << "\n";
            }
        }
    }
    return out.str();
}

class TemplateModel : public ::testing::Test {
protected:
    void SetUp() override { ThePageList().clear(); }
    void TearDown() override { ThePageList().clear(); }
};

int AddText(int page, const char* text = "x") {
    return AddTemplate_InternalText(page, text, 1, 0, 0, 0, 0, 0, 0, 0, 0);
}
int AddCollect(int page, const char* text = "x") { return AddTemplate_CollectData(page, text, 1, 0, 1, 2, 3); }
int AddDateTime(int page) { return AddTemplate_DateTime(page, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0); }
int AddImages(int page, const char* paths = "a.bmp") { return AddTemplate_ImageGroup(page, paths, 1, 0, 0, 0, 0); }
int AddLineUp(int page, const char* text = "x") { return AddTemplate_LineUp(page, text, 1, 2, 3, 4, 5, 6); }

const std::vector<std::pair<const char*, std::function<int(int)>>>& EveryTemplateAdd() {
    static const std::vector<std::pair<const char*, std::function<int(int)>>> adds = {
        {"internal text", [](int p) { return AddText(p); }}, {"collected data", [](int p) { return AddCollect(p); }},
        {"date-time", [](int p) { return AddDateTime(p); }}, {"image group", [](int p) { return AddImages(p); }},
        {"line-up", [](int p) { return AddLineUp(p); }},
    };
    return adds;
}

TEST_F(TemplateModel, RefusalsLeaveTheTreeUnchanged) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<int()> call;
    };
    const auto none = [] {};
    const auto pageOnly = [] { AddShowPage(1, "00:00", "24:00", 0); };
    const auto pageAndArea = [] {
        AddShowPage(1, "00:00", "24:00", 0);
        AddArea(1, 0, 0, 64, 32);
    };
    std::vector<Case> cases = {
        {"area before any page", none, [] { return AddArea(1, 0, 0, 8, 8); }},
        {"area on an unknown page", pageOnly, [] { return AddArea(2, 0, 0, 8, 8); }},
        {"second area while the last is empty", pageAndArea, [] { return AddArea(1, 8, 0, 8, 8); }},
        {"page with null start time", pageAndArea, [] { return AddShowPage(1, nullptr, "24:00", 0); }},
        {"page with null end time", pageAndArea, [] { return AddShowPage(2, "00:00", nullptr, 0); }},
        {"null internal text", pageAndArea, [] { return AddText(1, nullptr); }},
        {"null collected-data text", pageAndArea, [] { return AddCollect(1, nullptr); }},
        {"null image paths", pageAndArea, [] { return AddImages(1, nullptr); }},
        {"null line-up text", pageAndArea, [] { return AddLineUp(1, nullptr); }},
    };
    for (const auto& [kind, add] : EveryTemplateAdd()) {
        cases.push_back({kind, none, [add = add] { return add(1); }});         // no page at all
        cases.push_back({kind, pageOnly, [add = add] { return add(1); }});     // page without area
        cases.push_back({kind, pageAndArea, [add = add] { return add(7); }});  // unknown page
    }
    for (const Case& c : cases) {
        ThePageList().clear();
        c.setup();
        const std::string before = Shape();
        EXPECT_EQ(c.call(), 1) << c.name;
        EXPECT_EQ(Shape(), before) << c.name;
    }
}

TEST_F(TemplateModel, EveryKindIsAddedToThePagesLastArea) {
    ASSERT_EQ(AddShowPage(1, "00:00", "24:00", 0), 0);
    ASSERT_EQ(AddShowPage(2, "08:00", "09:00", 0), 0);
    ASSERT_EQ(AddArea(1, 0, 0, 64, 32), 0);
    ASSERT_EQ(AddText(1, "first"), 0);
    // Accepted because the first area now holds a text; with an empty last area the same call is
    // refused.
    ASSERT_EQ(AddArea(1, 64, 0, 64, 32), 0);
    ASSERT_EQ(AddArea(2, 0, 0, 8, 8), 0);
    // All five go to the second area of page 1. The first keeps its single text, and the area of
    // page 2 is not touched although it was added last.
    for (const auto& [kind, add] : EveryTemplateAdd()) EXPECT_EQ(add(1), 0) << kind;
    ASSERT_EQ(AddText(2, ""), 0);  // an empty text is accepted here and refused when sending

    const PageList& pages = ThePageList();
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].Areas.size(), 2u);
    EXPECT_EQ(pages[0].Areas[0].Templates.size(), 1u);
    std::string kinds;
    for (const TemplateItem& item : pages[0].Areas[1].Templates) kinds += item.Kind;
    // One character per kind in the order of the table: text 7, collected data 6, date-time 1,
    // image group 8 for colour mode 0, line-up 5.
    EXPECT_EQ(kinds, "76185");
    EXPECT_EQ(pages[1].Areas[0].Templates.size(), 1u);
}

TEST_F(TemplateModel, AddingAPageAgainEmptiesItInPlace) {
    AddShowPage(1, "00:00", "24:00", 5);
    AddShowPage(2, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    AddText(1);
    // Page 1 takes the new times and parameter and loses its area, but stays at index 0 in front
    // of page 2.
    ASSERT_EQ(AddShowPage(1, "06:00", "18:00", 9), 0);
    const PageList& pages = ThePageList();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].PageNo, 1);
    EXPECT_EQ(pages[0].StartTime, "06:00");
    EXPECT_EQ(pages[0].EndTime, "18:00");
    EXPECT_EQ(pages[0].PageParam, 9);
    EXPECT_TRUE(pages[0].Areas.empty());
    EXPECT_EQ(AddText(1), 1);  // no area any more
}

TEST_F(TemplateModel, StoresWhatEachKindCarries) {
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    // Mostly distinct numbers are passed, so that a value stored in the wrong field shows up in
    // the checks below.
    ASSERT_EQ(AddTemplate_InternalText(1, "hello", 456, 2, 9, 1, 1, 3, 1, 3, 77), 0);
    ASSERT_EQ(AddTemplate_CollectData(1, "t", 12, 1, 1, 2, 3), 0);
    ASSERT_EQ(AddTemplate_DateTime(1, 33, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99), 0);
    ASSERT_EQ(AddTemplate_ImageGroup(1, "a.bmp,b.bmp,c.bmp", 44, 1, 5, 6, 7), 0);
    ASSERT_EQ(AddTemplate_LineUp(1, "q", 3, 4, 5, 6, 7, 0x1FF), 0);
    const auto& t = ThePageList()[0].Areas[0].Templates;
    ASSERT_EQ(t.size(), 5u);

    EXPECT_EQ(t[0].Text, "hello");
    EXPECT_EQ(t[0].Uid, 456);
    EXPECT_EQ(t[0].ColourMode, 2);
    EXPECT_EQ(t[0].HeadBytes, (std::array<int, 3>{9, 1, 1}));
    EXPECT_EQ(t[0].Extra, (std::array<int, 3>{3, 1, 3}));

    EXPECT_EQ(t[1].TypeNo, 12);
    // No argument is 17: the first value is derived when stored, while 2 and 3 arrive unchanged.
    EXPECT_EQ(t[1].Extra, (std::array<int, 3>{17, 2, 3}));
    EXPECT_EQ(t[1].HeadBytes, (std::array<int, 3>{0, 0, 0}));

    EXPECT_EQ(t[2].Uid, 33);
    // The eleven numbers between the colour mode and the final 99 are kept in the order given.
    EXPECT_EQ(t[2].DateTimeValues, (std::array<int, 11>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(t[2].Text.empty());

    EXPECT_EQ(t[3].Kind, '9');
    // The group is the fourth template of its area, counted from 1. Its pictures are numbered from
    // 1 as well, in the order of the comma-separated list.
    EXPECT_EQ(t[3].AreaPosition, 4);
    EXPECT_EQ(t[3].HeadBytes, (std::array<int, 3>{5, 6, 7}));
    ASSERT_EQ(t[3].ImageList.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[3].ImageList[static_cast<std::size_t>(i)].Position, i + 1);
    EXPECT_EQ(t[3].ImageList[2].Path, "c.bmp");

    EXPECT_EQ(t[4].HeadBytes, (std::array<int, 3>{0, 0, 3}));
    EXPECT_EQ(t[4].Extra, (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(t[4].LineUpFirst, 7);
    // 0x1FF was passed, which is 511 and does not fit a byte; 0xFF is stored.
    EXPECT_EQ(t[4].LineUpLast, 0xFF);
    EXPECT_EQ(t[4].ColourMode, 0);
}

TEST_F(TemplateModel, ImageGroupKindFollowsTheColourMode) {
    // Modes 0, 1 and 2 give consecutive characters, as the colon follows 9 in ASCII. Modes outside
    // that range, here 3 and -1, fall back to the kind of mode 0.
    const std::pair<int, char> cases[] = {{0, '8'}, {1, '9'}, {2, ':'}, {3, '8'}, {-1, '8'}};
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    for (const auto& [mode, kind] : cases) {
        ASSERT_EQ(AddTemplate_ImageGroup(1, "a.bmp", 1, mode, 0, 0, 0), 0);
        // The groups pile up in one area, so the last element is the one just added.
        EXPECT_EQ(ThePageList()[0].Areas[0].Templates.back().Kind, kind) << mode;
    }
}

TEST_F(TemplateModel, DrawnUidsAreDistinctWithinAProgram) {
    // Without the distinctness rule 3000 draws from 999999 numbers would almost surely clash.
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    std::set<int> uids;
    // Neither call takes a uid, so each gets a drawn one. Alternating the two kinds shows that
    // they share one pool: 3000 draws make about 4.5 million pairs, or some 4.5 clashes expected
    // among 999999 numbers.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(i % 2 ? AddCollect(1) : AddLineUp(1), 0);
    for (const TemplateItem& item : ThePageList()[0].Areas[0].Templates) {
        EXPECT_GE(item.Uid, 1);
        EXPECT_LE(item.Uid, 999999);
        uids.insert(item.Uid);
    }
    EXPECT_EQ(uids.size(), 3000u);
}

TEST_F(TemplateModel, DrawingUidsLeavesTheHostsRandomSequenceAlone) {
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    std::srand(1234);
    // Values in braces are evaluated from left to right, so index 0 holds the first number of the
    // sequence.
    const int expected[] = {std::rand(), std::rand()};
    std::srand(1234);
    const int first = std::rand();
    AddCollect(1);
    AddLineUp(1);
    EXPECT_EQ(first, expected[0]);
    // Two uids were drawn since the first number. Had they used std::rand, the sequence would have
    // moved on and this would not be its second number.
    EXPECT_EQ(std::rand(), expected[1]);
}

}  // namespace
}  // namespace tavex
