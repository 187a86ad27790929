// SPDX-License-Identifier: Apache-2.0
// Pictures sent from files come back from the virtual card's panel as the files' pixels
// reduced to the card's colours, pixel for pixel: every BMP and PNG bit depth the library
// reads, as an image group (in a program) and as multimedia, on a panel of each colour mode.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "cardsim/cardsim_process.h"
#include "cardpanel/panel_renderer.h"
#include "cardsim/panel_picture.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace cardsim {
namespace {

using tavex::test::BmpLayout;
using tavex::test::TestImage;
using test::CardSimProcess;
using RgbIn = tavex::test::Rgb;

constexpr int kImageWidth = 37, kImageHeight = 13;  // smaller than the area, rows end mid-byte
constexpr int kAreaWidth = 40, kAreaHeight = 16;
constexpr int kGroupX = 8, kGroupY = 4;  // the program's area
constexpr int kMultimediaX = 64, kMultimediaY = 32;

const std::vector<RgbIn> kColours = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},    {0, 255, 0},
                                     {0, 0, 255}, {200, 200, 40},  {40, 200, 200}, {200, 40, 200}};
// Red, green and blue are equal in each entry, which lets the grey encoding write the red
// component alone.
const std::vector<RgbIn> kGreys = {{0, 0, 0}, {255, 255, 255}, {40, 40, 40}, {200, 200, 200}};

// For x = 2, y = 1 and 8 colours this is 6 + 5 + 2 = 13, modulo 8 = 5. The product term keeps rows
// from being plain shifts of each other, so a shifted or swapped row is likely to show.
int IndexAt(int x, int y, int count) { return (x * 3 + y * 5 + x * y) % count; }

TestImage Picture(const std::vector<RgbIn>& colours, int count) {
    TestImage image(kImageWidth, kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x) image.at(x, y) = colours[static_cast<std::size_t>(IndexAt(x, y, count))];
    return image;
}

// A PNG of the picture in one colour type and bit depth, written with libpng.
std::vector<std::uint8_t> EncodePngAs(const TestImage& image, const std::vector<RgbIn>& colours, int count,
                                      int colourType, int depth) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kImageWidth, kImageHeight, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back({colours[static_cast<std::size_t>(i)].r, colours[static_cast<std::size_t>(i)].g,
                           colours[static_cast<std::size_t>(i)].b});
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), count);
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGBA ? 4 : 1;
    for (int y = 0; y < kImageHeight; ++y) {
        std::vector<std::uint8_t> row((static_cast<std::size_t>(kImageWidth * channels * depth) + 7) / 8, 0);
        std::size_t bit = 0;
        auto put = [&](unsigned value) {  // one sample, most significant bit first
            for (int b = depth - 1; b >= 0; --b, ++bit)
                if ((value >> b) & 1) row[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        };
        for (int x = 0; x < kImageWidth; ++x) {
            const RgbIn& c = image.at(x, y);
            const unsigned scale = depth == 16 ? 257 : 1;
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                put(static_cast<unsigned>(IndexAt(x, y, count)));
            } else if (colourType == PNG_COLOR_TYPE_GRAY) {
                put(c.r * scale);
            } else {
                put(c.r * scale);
                put(c.g * scale);
                put(c.b * scale);
                if (channels == 4) put(255 * scale);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The picture is kept beside its encoded bytes so that the expected pixels do not depend on
// decoding the file.
struct SourceFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    TestImage image;
};

std::vector<SourceFile> Sources() {
    std::vector<SourceFile> files;
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        const TestImage image = Picture(kColours, bpp == 1 ? 2 : 8);
        files.push_back({"bmp" + std::to_string(bpp) + ".bmp",
                         tavex::test::EncodeBmp(image, BmpLayout{.bitsPerPixel = bpp}), image});
    }
    const struct {
        const char* name;
        int colourType, depth;
    } pngs[] = {{"palette1", PNG_COLOR_TYPE_PALETTE, 1}, {"palette2", PNG_COLOR_TYPE_PALETTE, 2},
                {"palette4", PNG_COLOR_TYPE_PALETTE, 4}, {"palette8", PNG_COLOR_TYPE_PALETTE, 8},
                {"grey8", PNG_COLOR_TYPE_GRAY, 8},       {"grey16", PNG_COLOR_TYPE_GRAY, 16},
                {"rgb8", PNG_COLOR_TYPE_RGB, 8},         {"rgb16", PNG_COLOR_TYPE_RGB, 16},
                {"rgba8", PNG_COLOR_TYPE_RGBA, 8}};
    for (const auto& p : pngs) {
        const bool grey = p.colourType == PNG_COLOR_TYPE_GRAY;
        const int count = grey ? 4 : std::min(8, 1 << p.depth);
        const auto& colours = grey ? kGreys : kColours;
        const TestImage image = Picture(colours, count);
        files.push_back(
            {std::string(p.name) + ".png", EncodePngAs(image, colours, count, p.colourType, p.depth), image});
    }
    return files;
}

// Each component lit above 80, as the card's planes say; pixels beyond the file stay dark.
cardpanel::Rgb Expected(const TestImage& image, int x, int y, int colourMode) {
    if (x >= image.width || y >= image.height) return cardpanel::kUnlit;
    const RgbIn& c = image.at(x, y);
    const std::uint8_t bits =
        static_cast<std::uint8_t>((c.r > 80 ? cardpanel::kRed : 0) | (c.g > 80 ? cardpanel::kGreen : 0) |
                                  (c.b > 80 ? cardpanel::kBlue : 0)) &
        cardpanel::PanelColourMask(colourMode);
    return bits ? cardpanel::LitColour(bits, -1) : cardpanel::kUnlit;
}

// Compares the area at (left, top) of the card's picture with the source.
::testing::AssertionResult SameAsSource(const CardSimProcess& card, const SourceFile& file, int left, int top,
                                        int colourMode) {
    // The picture is read afresh on each call because the card's panel changes with every send.
    const auto png = test::ReadPng(card.dir() + "/panel.png");
    if (!png) return ::testing::AssertionFailure() << "no panel picture";
    // The loops cover the whole area and not just the picture, so the margin is compared as well.
    // The first difference ends the comparison and names the file and pixel.
    for (int y = 0; y < kAreaHeight; ++y) {
        for (int x = 0; x < kAreaWidth; ++x) {
            if (png->pixel(left + x, top + y) != Expected(file.image, x, y, colourMode)) {
                return ::testing::AssertionFailure() << file.name << ": pixel " << x << "," << y << " differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class PanelRoundTrip : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        tavex::ResetSettings();
        SetTimeOut(1000, 1000);
    }
};

TEST_P(PanelRoundTrip, PicturesComeBackReducedToTheCardsColours) {
    static const char* const kModes[] = {"single", "double", "full"};
    const int mode = GetParam();
    const std::string ip = tavex::test::TestAddress();
    CardSimProcess card(
        {"--address", ip, "--colour", kModes[mode], "--panel-scale", "1", "--panel-png", "{dir}/panel.png"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    tavex::test::TempDir files;
    int uid = 800;
    for (const SourceFile& file : Sources()) {
        ASSERT_FALSE(file.bytes.empty()) << file.name;
        const std::string path = files.Write(file.name, file.bytes);
        ASSERT_EQ(AddShowPage(1, "00:00", "24:00", 0), 0);
        ASSERT_EQ(AddArea(1, kGroupX, kGroupY, kAreaWidth, kAreaHeight), 0);
        ASSERT_EQ(AddTemplate_ImageGroup(1, path.c_str(), ++uid, mode, 0, 0, 0), 0);
        ASSERT_EQ(SendTemplateData_Net(ip.c_str(), 1), 0) << file.name;
        EXPECT_TRUE(SameAsSource(card, file, kGroupX, kGroupY, mode)) << "image group";

        ASSERT_EQ(SendMultimedia_Net(path.c_str(), ip.c_str(), 1, 1, kMultimediaX, kMultimediaY, kAreaWidth,
                                     kAreaHeight, mode, 0, 0),
                  0)
            << file.name;
        EXPECT_TRUE(SameAsSource(card, file, kMultimediaX, kMultimediaY, mode)) << "multimedia";
    }
}

INSTANTIATE_TEST_SUITE_P(ColourModes, PanelRoundTrip, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "single" : info.param == 1 ? "double" : "full");
});

}  // namespace
}  // namespace cardsim
