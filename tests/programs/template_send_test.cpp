// SPDX-License-Identifier: Apache-2.0
#include "programs/template_send.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "images/bitmap_to_planes.h"
#include "images/group_buffer.h"
#include "programs/program_index.h"
#include "programs/template_content.h"
#include "protocol/send_result.h"
#include "support/frame_card.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace tavex {
namespace {

using test::Bytes;
using test::FrameCard;
using test::PayloadOf;

// Sends whole programs to a simulated card and checks the frames that arrive, along with the index
// string and the content blocks built for them. The AddShowPage, AddArea and AddTemplate_ calls
// fill a shared page list in that order, and SendTemplateData_Net turns it into an index frame
// followed by the templates' content. A confirmed send empties the list, while a failed one leaves
// it as it was. The fixture therefore clears this list around each test and releases the image
// group buffer beforehand, so leftovers cannot reach the next test.
class ProgramSend : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        // Long enough that a loaded machine never turns an answer into silence; only the
        // exchanges a card is told to ignore wait it out.
        SetTimeOut(100, 200);
        ThePageList().clear();
        TheGroupBuffer().Release();
    }
    void TearDown() override { ThePageList().clear(); }

    const std::string card_ = test::TestAddress();  // the running test's own card

    // Each call takes the next number for its file name (image0.bmp, image1.bmp), so two pictures
    // of one test cannot overwrite each other.
    std::string Image(int width, int height, test::Rgb colour = test::kBlack) {
        return dir_.Write("image" + std::to_string(next_++) + ".bmp",
                          test::EncodeBmp(test::TestImage(width, height, colour)));
    }
    // Counts across every page and area, so the number before and after a send shows whether the
    // program was kept or cleared.
    static int TemplateCount() {
        int count = 0;
        for (const ShowPage& page : ThePageList())
            for (const ShowArea& area : page.Areas) count += static_cast<int>(area.Templates.size());
        return count;
    }

    test::TempDir dir_;
    int next_ = 0;
};

// Fixed settings for tests where only the text matters. The uid may repeat: the frame-limit cases
// put dozens of templates with uid 1 on one page. The return value is dropped, so a template that
// was not added shows up only in later counts or walks.
void AddText(int page, const char* text, int uid = 1) {
    AddTemplate_InternalText(page, text, uid, 0, 9, 1, 1, 3, 1, 3, 0);
}

// What the card saw, one word per frame: I index, C<sequence> content, G<part>/<count>
// image fragment.
std::string Walk(const std::vector<Bytes>& frames) {
    std::string walk;
    for (const Bytes& frame : frames) {
        if (!walk.empty()) walk += ' ';
        const Bytes record = PayloadOf(frame);
        const auto trailer = frame[8] == 0x31 ? test::TrailerOf(record) : test::RecordTrailer{};
        // Byte 8 of a frame is its command: 0x22 for the index, 0x31 for content. Byte 33 of a
        // content record is the kind as an ASCII digit; '8' is an image group, shown by its part
        // numbers instead of a sequence number.
        if (frame[8] == 0x22) {
            walk += "I";
        } else if (record[33] == '8') {
            walk += "G" + std::to_string(trailer.partNo) + "/" + std::to_string(trailer.partCount);
        } else {
            walk += "C" + std::to_string(trailer.sequenceNo);
        }
        if (frame[8] == 0x31 && test::EndsWithLastMark(record)) walk += "!";
    }
    return walk;
}

// The index is the program number padded to nine digits, 13 bytes for a page's times, then 39
// bytes per template. Uid 456 becomes 000000456, kind 7 follows, and the area gives 000 000 008
// 032, its width counted in units of eight pixels (64 / 8). That makes 9 + 13 + 39 = 61.
TEST(ProgramIndex, ExampleProgram) {
    PageList pages(1);
    pages[0].StartTime = "00:00";
    pages[0].EndTime = "24:00";
    pages[0].Areas.resize(1);
    pages[0].Areas[0].Width = 64;
    pages[0].Areas[0].Height = 32;
    TemplateItem text;
    text.Kind = kTemplateInternalText;
    text.Uid = 456;
    pages[0].Areas[0].Templates.push_back(text);
    const std::string index = ProgramIndex(pages, 12345678);
    EXPECT_EQ(index,
              "012345678,00:00-24:00.0000004567000000008032"
              "1000000000#01#10;");
    EXPECT_EQ(index.size(), 61u);
}

// X and width are divided by eight and lose the remainder: 20 becomes 002 and 100 becomes 012,
// while y and height are written as they are. Kinds '9', ':' and '8' all appear as 8, and '6'
// stays 6. Page times are copied as given, hence "a-b".
TEST(ProgramIndex, GeometryAndKinds) {
    PageList pages(2);
    pages[0].StartTime = "08:00";
    pages[0].EndTime = "12:00";
    pages[1].StartTime = "a";
    pages[1].EndTime = "b";
    ShowArea area;
    area.X = 20;
    area.Y = 7;
    area.Width = 100;
    area.Height = 999;
    for (char kind : {'9', ':', '8', '6'}) {
        TemplateItem item;
        item.Kind = kind;
        item.Uid = 999999999;
        area.Templates.push_back(item);
    }
    pages[0].Areas.push_back(area);
    pages[1].Areas.push_back(area);
    pages[1].Areas[0].Templates.resize(1);
    const std::string record =
        "002007012999"
        "1000000000#01#10;";
    EXPECT_EQ(ProgramIndex(pages, 1),
              "000000001,08:00-12:00."
              "9999999998" +
                  record + "9999999998" + record + "9999999998" + record + "9999999996" + record +
                  ",a-b."
                  "9999999998" +
                  record);
}

// Each field has three digits, so 7999 / 8 = 999 fits and 8000 / 8 = 1000 does not. Integer
// division rounds toward zero, which is why x = -7 still counts as 0 while -8 gives -1 and is
// refused.
TEST(ProgramIndex, AreasTheIndexCanShow) {
    struct Case {
        int x, y, width, height;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},     {7999, 999, 7999, 999, true}, {8000, 0, 8, 8, false}, {0, 1000, 8, 8, false},
        {0, 0, 8000, 8, false}, {0, 0, 8, 1000, false},       {-7, 0, 8, 8, true},    {-8, 0, 8, 8, false},
        {0, -1, 8, 8, false},   {0, 0, 8, -1, false},
    };
    for (const Case& c : cases) {
        ShowArea area;
        area.X = c.x;
        area.Y = c.y;
        area.Width = c.width;
        area.Height = c.height;
        EXPECT_EQ(AreaFitsIndex(area), c.fits) << c.x << " " << c.y << " " << c.width << " " << c.height;
    }
}

// Collected data writes the type number high byte first (0x1FF as 01 FF) and packs 2 and 3 into
// one byte, 0x23. The line-up block keeps only the low byte of 0x105, and only the low halves of
// 0x12 and 0x34, which make 0x24.
TEST(TemplateContent, Blocks) {
    TemplateItem collect;
    collect.TypeNo = 0x1FF;
    collect.Extra = {1 * 17, 2, 3};
    const auto collectBlock = CollectedDataBlock(collect);
    EXPECT_EQ((Bytes{collectBlock.begin(), collectBlock.end()}),
              (Bytes{0x01, 0xFF, 0x01, 0x01, 0x11, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    TemplateItem lineUp;
    lineUp.LineUpFirst = 0x105;
    lineUp.Extra = {99, 0x12, 0x34};
    const auto lineUpBlock = LineUpBlock(lineUp);
    EXPECT_EQ((Bytes{lineUpBlock.begin(), lineUpBlock.end()}), (Bytes{0x05, 0x24, 0x08, 0x01, 0, 0, 0, 0}));
}

// The whole program is checked before the first frame leaves, so even a bad last template must
// keep the index from going out. In the cases built on valid(), that part alone would be
// confirmed, so Failed also shows that the Add call stored the bad item and left the refusal to
// the send.
TEST_F(ProgramSend, RefusedProgramsSendNothingAndStayAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    const auto valid = [] {
        AddShowPage(1, "00:00", "24:00", 0);
        AddArea(1, 0, 0, 64, 32);
        AddText(1, "A");
    };
    // The returned builder runs after this call has ended, so it captures the four numbers by
    // value; references to them would dangle.
    const auto withArea = [](int x, int y, int w, int h) {
        return [=] {
            AddShowPage(1, "00:00", "24:00", 0);
            AddArea(1, x, y, w, h);
            AddText(1, "A");
        };
    };
    // One byte decides: a text record has 62 bytes before the text and 3 after it, and a frame
    // takes 2981 bytes of payload. 62 + 2916 + 3 = 2981 fits, and 2917 is one too many.
    const std::string longText(2917, 'x');
    const std::string fittingText(2916, 'x');
    const std::string picture = Image(16, 8);
    const std::string missing = dir_.Path("missing.bmp");
    // Begins with the bitmap signature BM, so looking at the first two bytes alone would not be
    // enough to refuse it.
    const std::string notPicture = dir_.Write("notes.bmp", {'B', 'M', 'n', 'o', 't', 'e', 's'});
    // The builders capture by reference and run later, so the strings and lambdas they use must be
    // declared before the table and outlive the loop.
    const Case cases[] = {
        {"empty program", [] {}},
        {"page without area",
         [&] {
             valid();
             AddShowPage(2, "00:00", "24:00", 0);
         }},
        {"area without template",
         [&] {
             valid();
             AddArea(1, 64, 0, 64, 32);
         }},
        {"empty internal text first",
         [&] {
             valid();
             AddShowPage(2, "00:00", "24:00", 0);
             AddArea(2, 0, 0, 8, 8);
             AddText(2, "");
         }},
        {"image group without image",
         [&] {
             valid();
             AddTemplate_ImageGroup(1, "", 1, 0, 0, 0, 0);
         }},
        // Refused before the index goes out: the card is never left with an index whose
        // picture does not follow.
        {"picture that does not exist, before a text",
         [&] {
             AddShowPage(1, "00:00", "24:00", 0);
             AddArea(1, 0, 0, 16, 8);
             AddTemplate_ImageGroup(1, missing.c_str(), 5, 0, 1, 2, 3);
             AddText(1, "T");
         }},
        {"last picture of a group unreadable",
         [&] {
             valid();
             AddTemplate_ImageGroup(1, (picture + "," + missing).c_str(), 5, 0, 1, 2, 3);
         }},
        {"file that is not a picture",
         [&] {
             valid();
             AddTemplate_ImageGroup(1, notPicture.c_str(), 5, 0, 1, 2, 3);
         }},
        {"x beyond the index", withArea(8000, 0, 64, 32)},
        {"y beyond the index", withArea(0, 1000, 64, 32)},
        {"width beyond the index", withArea(0, 0, 8000, 32)},
        {"height beyond the index", withArea(0, 0, 64, 1000)},
        {"negative y", withArea(0, -1, 64, 32)},
        {"negative uid",
         [&] {
             valid();
             AddText(1, "B", -1);
         }},
        {"ten-digit uid",
         [&] {
             valid();
             AddTemplate_DateTime(1, 1000000000, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0);
         }},
        {"index over one frame",
         [&] {
             valid();  // 9 + 13 + 76 x 39 = 2986 bytes
             for (int i = 1; i < 76; ++i) AddText(1, "A");
         }},
        {"content over one frame",
         [&] {
             valid();
             AddText(1, longText.c_str());  // last: 62 + 2917 + 3 bytes
         }},
    };
    FrameCard card(card_);
    for (const Case& c : cases) {
        // A refused program stays in the list, so without this the next case would add to the
        // previous one's pages.
        ThePageList().clear();
        c.build();
        const int before = TemplateCount();
        const std::size_t pages = ThePageList().size();
        EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Failed) << c.name;
        EXPECT_EQ(TemplateCount(), before) << c.name;
        EXPECT_EQ(ThePageList().size(), pages) << c.name;
    }
    EXPECT_TRUE(card.Frames().empty());

    // The limits themselves still go through.
    ThePageList().clear();
    // Takes the largest value in all four geometry fields and reaches both frame limits. One
    // template comes from withArea, 73 from the loop and one from the long text: 9 + 13 + 75 x 39
    // = 2947, where a 76th would need 2986. With the index that makes 76 frames.
    withArea(7999, 999, 7999, 999)();
    for (int i = 1; i < 74; ++i) AddText(1, "A");
    AddText(1, fittingText.c_str());  // 75 templates: a 2947-byte index, a 2981-byte last record
    EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Confirmed);
    EXPECT_EQ(card.Frames().size(), 76u);
    EXPECT_EQ(SendTemplateData_Net(nullptr, 1), SendResult::Failed);
}

// Sequence numbers run on across pages: page 1 supplies C1 and C2, page 2 continues with C3 and
// C4, and only the very last record has the closing mark.
TEST_F(ProgramSend, TwoPagesGoOutInOrderWithSequenceNumbers) {
    FrameCard card(card_);
    AddShowPage(1, "00:00", "12:00", 0);
    AddShowPage(2, "12:00", "24:00", 0);
    AddArea(1, 16, 8, 192, 64);
    AddArea(2, 0, 0, 64, 32);
    AddTemplate_InternalText(1, "AB", 456, 1, 9, 1, 1, 3, 1, 3, 0);
    AddTemplate_CollectData(1, "t", 12, 2, 1, 2, 3);
    AddTemplate_DateTime(2, 33, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 5, 0);
    AddTemplate_LineUp(2, "q", 4, 0, 5, 6, 7, 8);
    const auto& first = ThePageList()[0].Areas[0].Templates;
    const auto& second = ThePageList()[1].Areas[0].Templates;
    // The expected index needs the uids stored for these two templates. They are copied before the
    // send because a confirmed send empties the list that first and second refer to.
    const int collectUid = first[1].Uid;
    const int lineUpUid = second[1].Uid;

    ASSERT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Confirmed);
    const auto frames = card.Frames();
    ASSERT_EQ(Walk(frames), "I C1 C2 C3 C4!");
    EXPECT_TRUE(ThePageList().empty());
    EXPECT_EQ(AddArea(1, 0, 0, 8, 8), 1);

    char uids[2][10];
    std::snprintf(uids[0], sizeof uids[0], "%09d", collectUid);
    std::snprintf(uids[1], sizeof uids[1], "%09d", lineUpUid);
    const Bytes indexPayload = PayloadOf(frames[0]);
    const std::string index(indexPayload.begin(), indexPayload.end());
    ASSERT_EQ(index.size(), 9u + 2 * 13 + 4 * 39);
    const std::string fixed = "1000000000#01#10;";
    // First area: x 16 / 8 = 002, y 008, width 192 / 8 = 024, height 064. Both templates of an
    // area repeat its geometry, and the digit after each uid is the kind: 7, 6, 1 and 5.
    EXPECT_EQ(index.substr(9), ",00:00-12:00.0000004567002008024064" + fixed + uids[0] + "6002008024064" + fixed +
                                   ",12:00-24:00.0000000331000000008032" + fixed + uids[1] + "5000000008032" + fixed);
    // The number is chosen during the send, so only its range can be checked: at most eight
    // digits, which leaves the first of the nine a zero.
    const int programNumber = std::stoi(index.substr(0, 9));
    EXPECT_GE(programNumber, 1);
    EXPECT_LE(programNumber, 99999999);

    // Internal text: switch and option digits '1', area block from the area.
    const Bytes text = PayloadOf(frames[1]);
    EXPECT_EQ(Bytes(text.begin() + 10, text.begin() + 13), (Bytes{9, 1, 1}));
    EXPECT_EQ(Bytes(text.begin() + 32, text.begin() + 47),
              (Bytes{0, '7', '1', '1', '1', '2', '1', 0, 0, 24, 0, 64, 0, 3, 0x13}));
    EXPECT_EQ(Bytes(text.begin() + 52, text.begin() + 54), (Bytes{'A', 'B'}));
    // Collected data: no head bytes, variant 1, the 17-byte block.
    const Bytes collect = PayloadOf(frames[2]);
    EXPECT_EQ(Bytes(collect.begin() + 10, collect.begin() + 13), (Bytes{0, 0, 0}));
    EXPECT_EQ(Bytes(collect.begin() + 32, collect.begin() + 43), (Bytes{0, '6', '1', '1', '1', '3', '1', 1, 0, 0, 0}));
    EXPECT_EQ(Bytes(collect.begin() + 47, collect.begin() + 53), (Bytes{0x01, 12, 0x01, 0x01, 0x11, 0x23}));
    // Date-time: the date-time item with d11 at byte 12.
    const Bytes dateTime = PayloadOf(frames[3]);
    EXPECT_EQ(dateTime[12], 5);
    EXPECT_EQ(dateTime[33], '1');
    EXPECT_EQ(Bytes(dateTime.begin() + 47, dateTime.begin() + 54), (Bytes{0x01, 0x00, 0x81, 0x81, 0x11, 0x11, 0x01}));
    // Line-up: a3 at byte 12, colour digit '1', the 8-byte block, the closing mark.
    const Bytes lineUp = PayloadOf(frames[4]);
    EXPECT_EQ(Bytes(lineUp.begin() + 10, lineUp.begin() + 13), (Bytes{0, 0, 4}));
    EXPECT_EQ(lineUp[33], '5');
    EXPECT_EQ(lineUp[37], '1');
    EXPECT_EQ(Bytes(lineUp.begin() + 47, lineUp.begin() + 55), (Bytes{7, 0x56, 0x08, 0x01, 0, 0, 0, 0}));
}

// A frame is tried at most twice. After one failure it is repeated and the send goes on; after two
// the send stops, nothing later goes out, and the program stays in the list. The result is that of
// the second try: in the last case a refusal followed by silence gives NoReply, not Refused.
TEST_F(ProgramSend, RetryAndStopRules) {
    struct Case {
        const char* name;
        // Exchange 0 is the first frame the card receives, and repeats count too, so {2, '3'}, {3,
        // '3'} hits both tries of C2. The digit is the status to answer with; nullopt means
        // silence.
        std::vector<std::pair<std::size_t, std::optional<std::uint8_t>>> failures;  // by exchange
        int result;
        std::string walk;
        bool emptied;
    };
    // Three internal-text templates.
    const Case cases[] = {
        {"all accepted", {}, 0, "I C1 C2 C3!", true},
        {"index once", {{0, '2'}}, 0, "I I C1 C2 C3!", true},
        {"index twice", {{0, '2'}, {1, '2'}}, SendResult::Refused, "I I", false},
        {"index silent twice", {{0, std::nullopt}, {1, std::nullopt}}, SendResult::NoReply, "I I", false},
        {"second template once", {{2, '3'}}, 0, "I C1 C2 C2 C3!", true},
        {"second template twice", {{2, '3'}, {3, '3'}}, SendResult::RefusedOther, "I C1 C2 C2", false},
        {"last template twice", {{3, '2'}, {4, std::nullopt}}, SendResult::NoReply, "I C1 C2 C3! C3!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCard card(card_, FrameCard::Answers(c.failures));
        ThePageList().clear();
        AddShowPage(1, "00:00", "24:00", 0);
        AddArea(1, 0, 0, 64, 32);
        AddText(1, "one");
        AddText(1, "two");
        AddText(1, "three");
        EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), c.result);
        // The walk has one space between frames, so spaces plus one is the number of frames to
        // wait for: "I I" needs two.
        ASSERT_TRUE(card.WaitForFrames(static_cast<std::size_t>(std::count(c.walk.begin(), c.walk.end(), ' ') + 1)));
        EXPECT_EQ(Walk(card.Frames()), c.walk);
        EXPECT_EQ(TemplateCount(), c.emptied ? 0 : 3);
    }
}

// Unlike a text record, a refused image group is not repeated: a single '2' ends the send with
// Refused, and a text behind it never goes out. The group carries the closing mark even when it is
// not the last template, as in the second case.
TEST_F(ProgramSend, ImageGroupTemplates) {
    const std::string black = Image(16, 8);
    struct Case {
        const char* name;
        std::vector<std::string> templates;  // image paths joined by ","; "text" for a text template
        std::vector<std::pair<std::size_t, std::optional<std::uint8_t>>> failures;
        int result;
        std::string walk;
        bool emptied;
    };
    const Case cases[] = {
        {"one image", {black}, {}, 0, "I G1/1!", true},
        {"refused group then text", {black, "text"}, {{1, '2'}}, SendResult::Refused, "I G1/1!", false},
        {"refused group last", {"text", black}, {{2, '2'}}, SendResult::Refused, "I C1 G1/1!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCard card(card_, FrameCard::Answers(c.failures));
        ThePageList().clear();
        AddShowPage(1, "00:00", "24:00", 0);
        AddArea(1, 0, 0, 16, 8);
        for (const std::string& t : c.templates) {
            if (t == "text") {
                AddText(1, "T");
            } else {
                AddTemplate_ImageGroup(1, t.c_str(), 5, 0, 1, 2, 3);
            }
        }
        EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), c.result);
        EXPECT_EQ(Walk(card.Frames()), c.walk);
        EXPECT_EQ(TemplateCount(), c.emptied ? 0 : static_cast<int>(c.templates.size()));
        EXPECT_FALSE(TheGroupBuffer().open);
    }
}

// One template naming three files gives a single fragment with the pictures in list order. They
// are converted for the area's 16 by 8, so the 8 by 4 picture is brought to that size too, and the
// three together come to 96 bytes.
TEST_F(ProgramSend, EveryImageOfATemplateGoesInOneGroup) {
    FrameCard card(card_);
    const std::string black = Image(16, 8);
    const std::string white = Image(16, 8, test::kWhite);
    const std::string small = Image(8, 4);
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 16, 8);
    ASSERT_EQ(AddTemplate_ImageGroup(1, (black + "," + white + "," + small).c_str(), 5, 1, 1, 2, 3), 0);
    ASSERT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Confirmed);
    const auto frames = card.Frames();
    ASSERT_EQ(Walk(frames), "I G1/1!");
    const Bytes record = PayloadOf(frames[1]);
    EXPECT_EQ(Bytes(record.begin() + 10, record.begin() + 13), (Bytes{1, 2, 3}));
    EXPECT_EQ(Bytes(record.begin() + 32, record.begin() + 41), (Bytes{0, '8', '1', '1', '1', '2', '1', 3, 0}));
    // Built with the library's own converter, so this checks the order and position of the
    // pictures in the record, not the conversion itself.
    Bytes expected;
    for (const auto& path : {black, white, small}) {
        const auto planes = BitmapToPlanes(path, 1, 16, 8);
        expected.insert(expected.end(), planes->begin(), planes->end());
    }
    ASSERT_EQ(expected.size(), 96u);
    EXPECT_EQ(Bytes(record.begin() + 47, record.begin() + 47 + 96), expected);
}

// The program's pictures are converted while it is checked and sent from there: the image
// group a host is collecting meanwhile stays open and goes out whole afterwards.
TEST_F(ProgramSend, AHostsHalfBuiltImageGroupStaysOpen) {
    FrameCard card(card_);
    const std::string black = Image(16, 8), white = Image(16, 8, test::kWhite);
    // Picture 1 of 2 is only stored: the walk below begins with the program's index, so nothing
    // was sent for it.
    ASSERT_EQ(SendImageGroup_Net(black.c_str(), card_.c_str(), 1, 16, 8, 9, 0, 0, 0, 0, 1, 0, 1, 2), 0);
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 16, 8);
    ASSERT_EQ(AddTemplate_ImageGroup(1, white.c_str(), 5, 0, 1, 2, 3), 0);
    ASSERT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Confirmed);
    EXPECT_TRUE(TheGroupBuffer().open);
    // Picture 2 of 2 completes the group, which goes out as the third frame, black first. Had the
    // program's send disturbed the open group, the bytes compared below would differ.
    ASSERT_EQ(SendImageGroup_Net(white.c_str(), card_.c_str(), 1, 16, 8, 9, 0, 0, 0, 0, 1, 0, 2, 2), 0);
    const auto frames = card.Frames();
    ASSERT_EQ(Walk(frames), "I G1/1! G1/1!");
    Bytes expected;
    for (const auto& path : {black, white}) {
        const auto planes = BitmapToPlanes(path, 0, 16, 8);
        expected.insert(expected.end(), planes->begin(), planes->end());
    }
    const Bytes group = PayloadOf(frames[2]);
    EXPECT_EQ(Bytes(group.begin() + 47, group.begin() + 47 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// The refused first send leaves the program in the list, so the second call sends it again without
// rebuilding. Exchanges 1 and 2 are both tries of C1, and exchange 3 is the new index. The header
// takes 17 bytes, so bytes 17 to 25 of an index frame are the nine digits of its program number.
TEST_F(ProgramSend, EachSendDrawsANewProgramNumber) {
    FrameCard card(card_, FrameCard::Answers({{1, '2'}, {2, '2'}}));
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    AddText(1, "A");
    EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Refused);  // content refused twice
    EXPECT_EQ(SendTemplateData_Net(card_.c_str(), 1), SendResult::Confirmed);
    const auto frames = card.Frames();
    ASSERT_EQ(Walk(frames), "I C1! C1! I C1!");
    EXPECT_NE(Bytes(frames[0].begin() + 17, frames[0].begin() + 26),
              Bytes(frames[3].begin() + 17, frames[3].begin() + 26));
}

}  // namespace
}  // namespace tavex
