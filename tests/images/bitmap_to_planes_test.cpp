// SPDX-License-Identifier: Apache-2.0
#include "images/bitmap_to_planes.h"

#include <gtest/gtest.h>

#include "support/test_images.h"

namespace tavex {
namespace {

using test::EncodeBmp;
using test::kBlack;
using test::kWhite;
using test::TestImage;
using Bytes = std::vector<std::uint8_t>;

class BitmapToPlanesTest : public ::testing::Test {
protected:
    std::string File(const TestImage& image, const test::BmpLayout& layout = {}) {
        return dir_.Write("image" + std::to_string(next_++) + ".bmp", EncodeBmp(image, layout));
    }
    Bytes Planes(const std::string& path, int mode, int width, int height) {
        auto planes = BitmapToPlanes(path, mode, width, height);
        EXPECT_TRUE(planes.has_value());
        return planes.value_or(Bytes{});
    }

    test::TempDir dir_;
    int next_ = 0;
};

TEST_F(BitmapToPlanesTest, GroupsOfEightRunOnAcrossRowEnds) {
    // 12 x 2: the second byte holds row 0's pixels 8..11 in bits 7..4, row 1's 0..3 in 3..0.
    TestImage image(12, 2);
    image.at(8, 0) = kBlack;
    image.at(10, 0) = kBlack;
    image.at(1, 1) = kBlack;
    image.at(0, 0) = kBlack;
    image.at(11, 1) = kBlack;
    EXPECT_EQ(Planes(File(image), 0, 12, 2), (Bytes{0x80, 0xA4, 0x01}));
}

TEST_F(BitmapToPlanesTest, PixelsBeyondASmallerBitmapAreOnes) {
    const std::string path = File(TestImage(4, 2, kWhite));
    // 8 x 3 target: each of the first two rows has four outside pixels, the third row is outside.
    EXPECT_EQ(Planes(path, 0, 8, 3), (Bytes{0x0F, 0x0F, 0xFF}));
    EXPECT_EQ(Planes(path, 2, 8, 3), (Bytes{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF}));
}

TEST_F(BitmapToPlanesTest, PixelsBeyondTheTargetAreIgnored) {
    TestImage image(16, 4, kWhite);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 16; ++x) image.at(x, y) = kBlack;
    for (int x = 0; x < 16; ++x) image.at(x, 3) = kBlack;
    image.at(7, 2) = kBlack;
    EXPECT_EQ(Planes(File(image), 0, 8, 3), (Bytes{0x00, 0x00, 0x01}));
}

TEST_F(BitmapToPlanesTest, ComponentsUpToEightyAreOnes) {
    struct Case {
        test::Rgb pixel;
        Bytes planes;  // one pixel, then seven white ones, colour mode 2
    };
    const Case cases[] = {
        {{80, 80, 80}, {0x80, 0x80, 0x80}}, {{81, 81, 81}, {0x00, 0x00, 0x00}}, {{80, 81, 80}, {0x80, 0x00, 0x80}},
        {{255, 0, 0}, {0x00, 0x80, 0x80}},  {{0, 255, 81}, {0x80, 0x00, 0x00}}, {{0, 0, 0}, {0x80, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        TestImage image(8, 1, kWhite);
        image.at(0, 0) = c.pixel;
        EXPECT_EQ(Planes(File(image), 2, 8, 1), c.planes)
            << int{c.pixel.r} << "," << int{c.pixel.g} << "," << int{c.pixel.b};
    }
}

TEST_F(BitmapToPlanesTest, ColourModesChooseAndInterleaveThePlanes) {
    TestImage image(16, 1, kWhite);
    image.at(0, 0) = {0, 255, 255};   // red plane only
    image.at(9, 0) = {255, 0, 255};   // green plane only
    image.at(15, 0) = {255, 255, 0};  // blue plane only
    const std::string path = File(image);
    struct Case {
        int mode;
        Bytes planes;
    };
    const Case cases[] = {
        {0, {0x80, 0x00}},  {1, {0x80, 0x00, 0x00, 0x40}}, {2, {0x80, 0x00, 0x00, 0x00, 0x40, 0x01}},
        {7, {0x80, 0x00}},  // unknown modes count as single colour
        {-1, {0x80, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(Planes(path, c.mode, 16, 1), c.planes) << "mode " << c.mode;
}

TEST_F(BitmapToPlanesTest, ALastPartialGroupIsNotWritten) {
    // 5 x 4 = 20 pixels, two colours: 5 bytes, two full groups, the fifth byte stays 0.
    const std::string path = File(TestImage(5, 4, kBlack));
    EXPECT_EQ(Planes(path, 1, 5, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Planes(path, 0, 5, 4), (Bytes{0xFF, 0xFF}));
    // Rows of 3 pixels: 7 rows = 21 pixels, the last five are not written.
    EXPECT_EQ(Planes(path, 0, 3, 7).size(), 2u);
}

TEST_F(BitmapToPlanesTest, EmptyTargetsGiveEmptyBuffers) {
    const std::string path = File(TestImage(4, 4));
    EXPECT_TRUE(Planes(path, 0, 0, 5).empty());
    EXPECT_TRUE(Planes(path, 2, 5, 0).empty());
    EXPECT_TRUE(Planes(path, 0, -8, -8).empty());
}

TEST_F(BitmapToPlanesTest, EveryAcceptedFormatGivesTheSamePlanes) {
    // Black and white only, so every depth holds the image exactly.
    TestImage image(11, 5, kWhite);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x)
            if ((x + y) % 3 == 0 || x == 10) image.at(x, y) = kBlack;
    const Bytes expected = Planes(File(image, {.bitsPerPixel = 24}), 0, 16, 6);
    ASSERT_EQ(expected.size(), 12u);
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            EXPECT_EQ(Planes(File(image, {.bitsPerPixel = bpp, .topDown = topDown}), 0, 16, 6), expected)
                << bpp << " bits, top-down " << topDown;
        }
    }
    EXPECT_EQ(Planes(dir_.Write("image.png", test::EncodePng(image)), 0, 16, 6), expected);
}

// The planes the layout describes, one pixel at a time: what the word-at-a-time
// conversion must match for any picture.
Bytes ReferencePlanes(const DecodedBitmap& bitmap, int mode, int width, int height) {
    const int planes = PlaneCount(mode);
    Bytes out(static_cast<std::size_t>(PlaneBytes(mode, width, height)), 0);
    std::size_t pixel = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++pixel) {
            const bool inside = x < bitmap.width && y < bitmap.height;
            const std::size_t group = pixel / 8;
            if ((group + 1) * static_cast<std::size_t>(planes) > out.size()) continue;  // last partial group
            for (int plane = 0; plane < planes; ++plane) {
                const bool one = !inside || bitmap.pixel(x, y)[plane] <= kPlaneThreshold;
                if (one)
                    out[group * static_cast<std::size_t>(planes) + static_cast<std::size_t>(plane)] |=
                        static_cast<std::uint8_t>(0x80 >> (pixel % 8));
            }
        }
    }
    return out;
}

TEST(PixelsToPlanes, MatchesThePixelByPixelLayout) {
    struct Case {
        int bitmapWidth, bitmapHeight, width, height;
    } cases[] = {
        {16, 2, 16, 2},  // whole groups in every row
        {13, 5, 13, 5},  // groups that straddle row ends
        {24, 3, 20, 4},  // image wider than the target, target lower than the image
        {9, 2, 21, 3},   // target beyond the image on the right and below
        {3, 7, 3, 7},    // rows shorter than a group
        {40, 1, 37, 1},  // a last partial group
        {64, 8, 64, 8},
    };
    std::uint32_t state = 7;
    for (const Case& c : cases) {
        DecodedBitmap bitmap;
        bitmap.width = c.bitmapWidth;
        bitmap.height = c.bitmapHeight;
        bitmap.rgb.resize(static_cast<std::size_t>(c.bitmapWidth * c.bitmapHeight * 3));
        // Values around the threshold and at both ends, where a lane-wise compare would slip.
        constexpr std::uint8_t kValues[] = {0, 1, 79, 80, 81, 82, 127, 128, 207, 208, 209, 254, 255};
        for (auto& byte : bitmap.rgb) {
            state = state * 1103515245u + 12345u;
            byte = kValues[(state >> 16) % std::size(kValues)];
        }
        for (int mode : {0, 1, 2}) {
            const auto planes = PixelsToPlanes(bitmap, mode, c.width, c.height);
            ASSERT_TRUE(planes.has_value());
            EXPECT_EQ(*planes, ReferencePlanes(bitmap, mode, c.width, c.height))
                << c.bitmapWidth << "x" << c.bitmapHeight << " into " << c.width << "x" << c.height << " mode " << mode;
        }
    }
}

TEST_F(BitmapToPlanesTest, UnreadableFilesAreReported) {
    EXPECT_FALSE(BitmapToPlanes(dir_.Path("missing.bmp"), 0, 8, 8).has_value());
    EXPECT_FALSE(BitmapToPlanes(dir_.Write("text.bmp", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'}), 0, 8, 8));
    // Even for an empty target: the caller must not send a picture of nothing.
    EXPECT_FALSE(BitmapToPlanes(dir_.Path("missing.bmp"), 0, 0, 0).has_value());
    EXPECT_FALSE(BitmapToPlanes(dir_.Path(""), 0, 8, 8).has_value());
}

TEST_F(BitmapToPlanesTest, RefusesBuffersBeyondTheLimit) {
    EXPECT_FALSE(BitmapToPlanes(File(TestImage(1, 1)), 2, 1 << 20, 1 << 20).has_value());
    EXPECT_EQ(PlaneBytes(2, 1 << 20, 1 << 20), 3 * (std::int64_t{1} << 37));
}

}  // namespace
}  // namespace tavex
