// SPDX-License-Identifier: Apache-2.0
#include "images/image_group_send.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "images/bitmap_to_planes.h"
#include "images/group_buffer.h"
#include "images/multimedia.h"
#include "images/play_image_group.h"
#include "protocol/send_result.h"
#include "support/frame_card.h"
#include "support/test_address.h"
#include "support/pty_card.h"
#include "support/test_images.h"
#include "tavex.h"

namespace tavex {
namespace {

using test::Bytes;
using test::FrameCard;
using test::PayloadOf;
using test::TestImage;

// Three different pictures, so every fragment's data can be told apart.
TestImage Picture(int width, int height, int seed) {
    TestImage image(width, height);
    // The remainder by 5 makes seeds that are five apart draw the same picture; seeds 0 to 4
    // already differ in the first row, given at least four columns.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * (seed + 1) + y * 7 + seed) % 5 < 2) image.at(x, y) = test::kBlack;
    return image;
}

TEST(MultimediaPayload, BothFormsAroundTheFragment) {
    const std::uint8_t data[] = {0xAA, 0xBB};
    // The long form carries the placement: 20 and 64 are divided by eight with the remainder
    // dropped, giving 2 and 8, while 5 and 32 go in unchanged. Fragment count 3 and index 0
    // follow, low byte first. The last two values, 1 and 2, do not appear.
    const MultimediaPlacement longForm{true, 20, 5, 64, 32, 1, 2};
    EXPECT_EQ(MultimediaPayload(longForm, data, 3, 0).bytes(),
              test::HexBytes("02 00 05 00 08 00 20 00 00 00 03 00 00 00 AA BB"));
    // The short form has 8 bytes before the data instead of 14 and no placement. 0x1AB is written
    // high byte first, unlike the count 3 and index 2 after it.
    const MultimediaPlacement shortForm{false, 20, 5, 64, 32, 7, 0x1AB};
    EXPECT_EQ(MultimediaPayload(shortForm, data, 3, 2).bytes(), test::HexBytes("01 AB 00 00 03 00 02 00 AA BB"));
    EXPECT_EQ(MultimediaRoute(longForm).command, kCommandMultimediaLong);
    EXPECT_EQ(MultimediaRoute(shortForm).command, kCommandMultimediaShort);
}

class ImageGroups : public ::testing::Test {
protected:
    // The group buffer outlives a single call, so a group left open elsewhere would let a later
    // image be accepted where a test expects a refusal.
    void SetUp() override {
        ResetSettings();
        SetTimeOut(100, 200);
        TheGroupBuffer().Release();
    }
    void TearDown() override { TheGroupBuffer().Release(); }

    std::string File(const TestImage& image) {
        // The counter gives each picture its own file name, so a test can hold several paths
        // without a later picture replacing an earlier one.
        return dir_.Write("image" + std::to_string(next_++) + ".bmp", test::EncodeBmp(image));
    }
    // SendImageGroup_Net with the values the tests do not vary.
    static int SendNet(const std::string& path, const char* ip, int width, int height, int colourMode, int imageNo,
                       int imageCount, int uid = 77) {
        // The 9 and the 2 differ from the neighbouring ones so that they can be recognised in the
        // record: the 9 is at byte 10 and the 2 is the character at byte 35.
        return SendImageGroup_Net(path.c_str(), ip, 1, width, height, uid, colourMode, 9, 1, 1, 2, 1, imageNo,
                                  imageCount);
    }

    test::TempDir dir_;
    int next_ = 0;
    const std::string card_ = test::TestAddress();  // the running test's own card
};

// One image is 192 x 64 / 8 = 1536 bytes, so three make 4608 = 2048 + 2048 + 512. Fragments ignore
// image borders: the first ends 512 bytes into the second image, the second 1024 bytes into the
// third.
TEST_F(ImageGroups, ThreeImagesGoOutAsFragmentsOf2048_2048_512) {
    FrameCard card(card_);
    const char* ip = card_.c_str();
    Bytes expected;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(File(Picture(192, 64, i)));
        const auto planes = BitmapToPlanes(paths.back(), 0, 192, 64);
        ASSERT_EQ(planes->size(), 1536u);
        expected.insert(expected.end(), planes->begin(), planes->end());
    }
    EXPECT_EQ(SendNet(paths[0], ip, 192, 64, 0, 1, 3), SendResult::Confirmed);
    EXPECT_EQ(SendNet(paths[1], ip, 192, 64, 0, 2, 3), SendResult::Confirmed);
    // Confirmed for an image before the last means only that it was stored; the card has not been
    // contacted with any frame yet.
    EXPECT_TRUE(card.Frames().empty());
    EXPECT_EQ(SendNet(paths[2], ip, 192, 64, 0, 3, 3), SendResult::Confirmed);

    const auto frames = card.Frames();
    ASSERT_EQ(frames.size(), 3u);
    const std::size_t sizes[] = {2048, 2048, 512};
    Bytes collected;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i][8], 0x31);
        const Bytes record = PayloadOf(frames[i]);
        const bool last = i == 2;
        // 57 is 47 bytes before the data plus a 10-byte trailer after it. The last fragment has a
        // further 3-byte mark, giving 57 + 512 + 3 = 572.
        ASSERT_EQ(record.size(), 57 + sizes[i] + (last ? 3 : 0));
        // The uid is padded with zeros to nine digits and closed by a comma, so 77 becomes
        // 000000077.
        EXPECT_EQ(Bytes(record.begin(), record.begin() + 13),
                  (Bytes{'0', '0', '0', '0', '0', '0', '0', '7', '7', ',', 9, 1, 1}));
        EXPECT_EQ(record[25], 0x0E);
        EXPECT_EQ(record[33], '8');
        EXPECT_EQ(record[34], '1');                 // flag34 1
        EXPECT_EQ(record[35], '2');                 // sel35 2
        EXPECT_EQ(record[36], i == 0 ? '1' : '2');  // first-fragment mark
        // The character equals the number of planes: '1' here for colour mode 0, '3' for mode 2 in
        // the single image test.
        EXPECT_EQ(record[37], '1');
        EXPECT_EQ(record[39] | (record[40] << 8), 3);  // image count
        const std::uint32_t length = record[43] | (record[44] << 8) | (record[45] << 16) | (record[46] << 24);
        // The length field counts the data and the trailer but not the last mark, so the final
        // fragment says 522 although 525 bytes follow the field.
        EXPECT_EQ(length, sizes[i] + 10);
        EXPECT_EQ(test::EndsWithLastMark(record), last);
        const auto trailer = test::TrailerOf(record);
        EXPECT_EQ(trailer.sequenceNo, 1);
        EXPECT_EQ(trailer.partCount, 3);
        // Group parts are numbered from 1, while multimedia fragments are numbered from 0.
        EXPECT_EQ(trailer.partNo, static_cast<int>(i) + 1);
        // Cuts out the data between header and trailer, so that the joined fragments can be
        // compared with the three images in sending order.
        collected.insert(collected.end(), record.begin() + 47, record.begin() + 47 + static_cast<long>(sizes[i]));
    }
    EXPECT_EQ(collected, expected);
    EXPECT_FALSE(TheGroupBuffer().open);
}

TEST_F(ImageGroups, ASingleImageIsSentAtOnceEvenWithCountZero) {
    FrameCard card(card_);
    const std::string path = File(Picture(64, 32, 1));
    // A count of 0 is treated as 1 and is also written to the record as 1. Three planes of 64 x 32
    // pixels give 768 bytes, which fit in one fragment.
    for (const int count : {1, 0}) {
        EXPECT_EQ(SendNet(path, card_.c_str(), 64, 32, 2, 1, count), SendResult::Confirmed);
        const Bytes record = PayloadOf(card.Frames().back());
        EXPECT_EQ(record.size(), 57u + 768 + 3);
        EXPECT_EQ(record[37], '3');
        EXPECT_EQ(record[39] | (record[40] << 8), 1);
    }
    EXPECT_EQ(card.Frames().size(), 2u);
}

// The order of the calls matters, because several of them fail or succeed only through the group
// state that the previous call left behind.
TEST_F(ImageGroups, RefusedCallsSendNothing) {
    FrameCard card(card_);
    const char* ip = card_.c_str();
    const std::string small = File(Picture(16, 8, 0));
    const std::string large = File(Picture(32, 8, 0));
    const std::string missing = dir_.Path("missing.bmp");
    const std::string notImage = dir_.Write("text.bmp", {'t', 'e', 'x', 't'});

    // A later image without an open group.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 2, 2), SendResult::Failed);
    // An unreadable first image opens no group.
    EXPECT_EQ(SendNet(missing, ip, 16, 8, 0, 1, 2), SendResult::Failed);
    // Would be accepted if the failed first image had left a group open.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 2, 2), SendResult::Failed);
    // An unreadable later image drops the open group.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 1, 3), SendResult::Confirmed);
    EXPECT_EQ(SendNet(notImage, ip, 16, 8, 0, 2, 3), SendResult::Failed);
    // The same picture would fit as the third image; it is refused because the unreadable second
    // one ended the group.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 3, 3), SendResult::Failed);
    // A later image that does not fit: refused, the group stays open for a fitting one.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 1, 2), SendResult::Confirmed);
    // Two images of 16 bytes were announced and one is stored, which leaves room for 16 bytes;
    // this picture needs 32.
    EXPECT_EQ(SendNet(large, ip, 32, 8, 0, 2, 2), SendResult::Failed);
    EXPECT_TRUE(TheGroupBuffer().open);
    EXPECT_TRUE(card.Frames().empty());
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 2, 2), SendResult::Confirmed);
    EXPECT_EQ(card.Frames().size(), 1u);
    // A uid the record cannot carry, and null texts.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 1, 1, -1), SendResult::Failed);
    // Ten digits do not fit the nine-digit uid field.
    EXPECT_EQ(SendNet(small, ip, 16, 8, 0, 1, 1, 1000000000), SendResult::Failed);
    EXPECT_EQ(SendImageGroup_Net(nullptr, ip, 1, 16, 8, 1, 0, 0, 0, 0, 1, 1, 1, 1), SendResult::Failed);
    EXPECT_EQ(SendImageGroup_Net(small.c_str(), nullptr, 1, 16, 8, 1, 0, 0, 0, 0, 1, 1, 1, 1), SendResult::Failed);
    // An empty area has nothing to send.
    EXPECT_EQ(SendNet(small, ip, 0, 8, 0, 1, 1), SendResult::Failed);
    // An area whose size saturates is refused before any picture is read.
    EXPECT_EQ(SendNet(small, ip, 100000000, 100000000, 2, 1, 65535), SendResult::Failed);
    // Still the single frame from the completed two-image group, so none of the refusals after it
    // reached the card.
    EXPECT_EQ(card.Frames().size(), 1u);
}

TEST_F(ImageGroups, ANewFirstImageDropsTheOpenGroup) {
    FrameCard card(card_);
    const std::string a = File(Picture(16, 8, 0));
    const std::string b = File(Picture(16, 8, 1));
    EXPECT_EQ(SendNet(a, card_.c_str(), 16, 8, 0, 1, 2), SendResult::Confirmed);
    EXPECT_EQ(SendNet(b, card_.c_str(), 16, 8, 0, 1, 1), SendResult::Confirmed);
    ASSERT_EQ(card.Frames().size(), 1u);
    const Bytes record = PayloadOf(card.Frames()[0]);
    EXPECT_EQ(record.size(), 57u + 16 + 3);
    // Only the 16 bytes of the second picture are in the record; nothing of the dropped first one
    // is sent ahead of it.
    EXPECT_EQ(Bytes(record.begin() + 47, record.begin() + 63), *BitmapToPlanes(b, 0, 16, 8));
    // The group begun with this picture is gone and the one that replaced it is finished, so there
    // is nothing to continue.
    EXPECT_EQ(SendNet(a, card_.c_str(), 16, 8, 0, 2, 2), SendResult::Failed);
}

TEST_F(ImageGroups, TheGroupsResultIsTheCardsAnswer) {
    // Answers are keyed by frame index from 0: the first frame gets '2', the second gets no answer
    // at all.
    FrameCard card(card_, FrameCard::Answers({{0, '2'}, {1, std::nullopt}}));
    const std::string path = File(Picture(16, 8, 0));
    EXPECT_EQ(SendNet(path, card_.c_str(), 16, 8, 0, 1, 1), SendResult::Refused);
    EXPECT_EQ(SendNet(path, card_.c_str(), 16, 8, 0, 1, 1), SendResult::NoReply);
    // The group is closed even when sending failed, so a caller has to start again from image 1.
    EXPECT_FALSE(TheGroupBuffer().open);
}

TEST_F(ImageGroups, SerialGroupsGoOutWholeOnRs232AndWrappedOnRs485) {
    test::PtyCard card(81, test::AlwaysReply(test::CardReply(0x31, '1')));
    const std::string path = File(Picture(192, 64, 2));  // 1536 bytes: one fragment
    const std::string second = File(Picture(192, 64, 3));
    // Address, line type, port, baud rate: the order of PlayImageGroup_Com.
    EXPECT_EQ(SendImageGroup_Com(path.c_str(), "1_2_3_4_5_6_7_8", 1, 81, 9600, 192, 64, 5, 0, 0, 0, 0, 1, 0, 1, 2),
              SendResult::Confirmed);
    EXPECT_EQ(SendImageGroup_Com(second.c_str(), "1_2_3_4_5_6_7_8", 1, 81, 9600, 192, 64, 5, 0, 0, 0, 0, 1, 0, 2, 2),
              SendResult::Confirmed);
    ASSERT_TRUE(card.WaitForFrames(2));
    auto frames = card.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 4), (Bytes{0xFE, 0x5C, 0x4B, 0x89}));
    EXPECT_EQ(PayloadOf(frames[0]).size(), 57u + 2048);
    EXPECT_EQ(PayloadOf(frames[1]).size(), 57u + 1024 + 3);

    EXPECT_EQ(SendImageGroup_Com(path.c_str(), "1_2_3_4_5_6_7_8", 2, 81, 9600, 192, 64, 5, 0, 0, 0, 0, 1, 0, 1, 1),
              SendResult::Confirmed);
    ASSERT_TRUE(card.WaitForFrames(3));
    const Bytes wrapped = card.Frames()[2];
    const std::size_t inner = 19 + 57 + 1536 + 3;
    ASSERT_EQ(wrapped.size(), 21 + inner);
    EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 18),
              (Bytes{0xFE, 0x98, static_cast<std::uint8_t>((19 + inner) >> 8), static_cast<std::uint8_t>(19 + inner),
                     0x97, 0x54, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x01, 0x01}));
    EXPECT_EQ(Bytes(wrapped.begin() + 18, wrapped.begin() + 22), (Bytes{0xFE, 0x5C, 0x4B, 0x89}));

    EXPECT_EQ(SendImageGroup_Com(path.c_str(), nullptr, 1, 81, 9600, 192, 64, 5, 0, 0, 0, 0, 1, 0, 1, 1),
              SendResult::Failed);
}

TEST_F(ImageGroups, MultimediaFramesInBothForms) {
    FrameCard card(card_);
    const std::string path = File(Picture(64, 32, 4));
    const Bytes planes = *BitmapToPlanes(path, 2, 64, 32);
    ASSERT_EQ(planes.size(), 768u);

    EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 0x100 | 1, 20, 5, 64, 32, 2, 1, 2),
              SendResult::Confirmed);
    ASSERT_EQ(card.Frames().size(), 1u);
    const Bytes longForm = card.Frames()[0];
    const std::uint32_t length = 768 + 14;
    const Bytes header{0xFE,
                       0x5C,
                       0x4B,
                       0x89,
                       static_cast<std::uint8_t>(length + 19),
                       static_cast<std::uint8_t>((length + 19) >> 8),
                       0,
                       0,
                       0x78,
                       0x19,
                       0x32,
                       0x5E,
                       0x00,
                       static_cast<std::uint8_t>(length),
                       static_cast<std::uint8_t>(length >> 8),
                       0,
                       0,
                       2,
                       0,
                       5,
                       0,
                       8,
                       0,
                       32,
                       0,
                       0,
                       0,
                       1,
                       0,
                       0,
                       0};
    ASSERT_EQ(longForm.size(), length + 19);
    EXPECT_EQ(Bytes(longForm.begin(), longForm.begin() + 31), header);
    EXPECT_EQ(Bytes(longForm.begin() + 31, longForm.end() - 2), planes);
    EXPECT_EQ(Bytes(longForm.end() - 2, longForm.end()), (Bytes{0xFF, 0xFF}));

    // Low byte 0 selects the short form.
    EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 0x100, 20, 5, 64, 32, 2, 7, 0x1AB),
              SendResult::Confirmed);
    const Bytes shortForm = card.Frames()[1];
    ASSERT_EQ(shortForm.size(), 768u + 8 + 19);
    EXPECT_EQ(shortForm[8], 0x6C);
    EXPECT_EQ(Bytes(shortForm.begin() + 13, shortForm.begin() + 25),
              (Bytes{static_cast<std::uint8_t>(768 + 8), 3, 0, 0, 1, 0xAB, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Bytes(shortForm.begin() + 25, shortForm.end() - 2), planes);
}

TEST_F(ImageGroups, MultimediaStopsAtTheFirstFragmentThatFails) {
    const std::string path = File(Picture(128, 64, 5));  // 1024 bytes: 960 + 64
    struct Case {
        const char* name;
        FrameCard::Script script;
        int result;
        std::size_t sent;  // fragments that went out
    };
    const Case cases[] = {
        {"all accepted", FrameCard::AcceptAll(), SendResult::Confirmed, 2},
        {"first refused", FrameCard::Answers({{0, '2'}}), SendResult::Refused, 1},
        {"first unanswered", FrameCard::Answers({{0, std::nullopt}}), SendResult::NoReply, 1},
        {"last refused", FrameCard::Answers({{1, '3'}}), SendResult::RefusedOther, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCard card(card_, c.script);
        EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 1, 0, 0, 128, 64, 0, 0, 0), c.result);
        const auto frames = card.Frames();
        ASSERT_EQ(frames.size(), c.sent);
        for (std::size_t i = 0; i < c.sent; ++i) {
            EXPECT_EQ(frames[i][27] | (frames[i][28] << 8), 2);                    // count
            EXPECT_EQ(frames[i][29] | (frames[i][30] << 8), static_cast<int>(i));  // from 0
            EXPECT_EQ(frames[i].size(), (i == 0 ? 960u : 64u) + 14 + 19);
        }
    }
}

TEST_F(ImageGroups, MultimediaRefusesUnreadableImagesAndEndsAnOpenGroup) {
    FrameCard card(card_);
    const std::string path = File(Picture(16, 8, 0));
    EXPECT_EQ(SendMultimedia_Net(dir_.Path("missing.bmp").c_str(), card_.c_str(), 1, 1, 0, 0, 16, 8, 0, 0, 0),
              SendResult::Failed);
    EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 1, 0, 0, 0, 8, 0, 0, 0), SendResult::Failed);
    // The size is far beyond what a buffer may hold, and the call has to report that as a failure.
    EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 1, 0, 0, 2000000000, 2000000000, 2, 0, 0),
              SendResult::Failed);
    EXPECT_TRUE(card.Frames().empty());

    EXPECT_EQ(SendNet(path, card_.c_str(), 16, 8, 0, 1, 2), SendResult::Confirmed);
    EXPECT_EQ(SendMultimedia_Net(path.c_str(), card_.c_str(), 1, 1, 0, 0, 16, 8, 0, 0, 0), SendResult::Confirmed);
    // The multimedia call succeeded but ended the group opened just before it, so image 2 has no
    // group to join.
    EXPECT_EQ(SendNet(path, card_.c_str(), 16, 8, 0, 2, 2), SendResult::Failed);
}

TEST(PlayImageGroup, Payloads) {
    struct Case {
        std::array<int, 10> p;
        Bytes payload;
    };
    const Case cases[] = {
        {{1, 1, 0, 0, 0, 0, 0, 0, 1, 0}, {0x01, 0xFE, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0x102, 3, 0x1234, 0x10005, 6, 7, 8, 0x100, 1},
         {0x02, 0xFD, 0x01, 0x50, 0, 3, 0x34, 0x12, 0x05, 0x00, 6, 7, 8}},
        {{0, 5, 0, 0, 0, 0, 0, 0, 1, 0x100}, {0x05, 0xFA, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{2, 5, 0, 0, 0, 0, 0, 0, 1, 1}, {0x05, 0xFA, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayImageGroupPayload(c.p).bytes(), c.payload);
}

TEST(PlayImageGroup, NetworkAndSerialFrames) {
    // This test does not use the fixture, so it sets the settings and time-outs itself.
    ResetSettings();
    SetTimeOut(100, 200);
    const std::string ip = test::TestAddress();
    FrameCard card(ip);
    EXPECT_EQ(PlayImageGroup_Net(ip.c_str(), 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), SendResult::Confirmed);
    ASSERT_EQ(card.Frames().size(), 1u);
    // 0x0D is the 13-byte payload and 0x20 the whole frame, 13 + 19 = 32.
    EXPECT_EQ(card.Frames()[0], test::HexBytes("FE 5C 4B 89 20 00 00 00 67 00 00 00 00 0D 00 00 00 "
                                               "01 FE 00 05 00 00 00 00 00 00 00 00 00 FF FF"));
    EXPECT_EQ(PlayImageGroup_Net(nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), SendResult::Failed);

    test::PtyCard serial(83, test::AlwaysReply(test::CardReply(0x67, '1')));
    EXPECT_EQ(PlayImageGroup_Com("1", 1, 83, 9600, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), SendResult::Confirmed);
    EXPECT_EQ(PlayImageGroup_Com("2", 2, 83, 9600, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), SendResult::Confirmed);
    ASSERT_TRUE(serial.WaitForFrames(2));
    // Line type 1 sends the same bytes as the network call.
    EXPECT_EQ(serial.Frames()[0], card.Frames()[0]);
    // Here line type 2 carries the payload directly, with no inner frame as image groups have. The
    // single number 2 fills the last of eight address bytes, and 0x1B = 27 is again two less than
    // the 29 bytes sent.
    EXPECT_EQ(serial.Frames()[1], test::HexBytes("FE 98 00 1B 97 35 00 00 00 00 00 00 00 00 02 "
                                                 "01 FE 00 05 00 00 00 00 00 00 00 00 00 D9"));
}

}  // namespace
}  // namespace tavex
