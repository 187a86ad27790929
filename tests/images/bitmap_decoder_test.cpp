// SPDX-License-Identifier: Apache-2.0
#include "images/bitmap_decoder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/test_images.h"

namespace tavex {
namespace {

using test::BmpLayout;
using test::EncodeBmp;
using test::EncodePng;
using test::Rgb;
using test::TestImage;

// Distinct colours per pixel, limited to what the layout can hold exactly.
TestImage PatternImage(int width, int height, int bpp) {
    // The order counts, because PatternImage uses only the first entries at low depths. The first
    // two are black and white, the first eight have channels of 0 or 255 only, and all sixteen
    // just fill a 4-bit palette.
    static const Rgb kColours[] = {
        {0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
        {0, 255, 255}, {255, 0, 255},   {80, 81, 79},  {12, 200, 100},  {130, 7, 250}, {66, 66, 66},
        {1, 2, 3},     {254, 128, 64},  {33, 99, 177}, {200, 150, 100},
    };
    // 16-bit channels hold 0 and 255 exactly; 1-bit files hold two colours.
    const int count = bpp == 1 ? 2 : bpp == 16 ? 8 : 16;
    TestImage image(width, height);
    // The x * y term changes the step along a row from row to row. For x = 2, y = 1 the sum is 6 +
    // 5 + 2 = 13: entry 13 of 16 colours, entry 5 of 8, entry 1 of 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = kColours[(x * 3 + y * 5 + x * y) % count];
    return image;
}

// The sizes are compared first because the loops run over the expected image and would otherwise
// read outside a smaller decoded one. A failed ASSERT leaves only this function, at the first
// wrong pixel; the calling test carries on.
void ExpectPixels(const TestImage& expected, const DecodedBitmap& decoded) {
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // The decoded pixel begins with red, green and blue in that order, whatever order the
            // file stored them in.
            const std::uint8_t* p = decoded.pixel(x, y);
            const Rgb& e = expected.at(x, y);
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), e) << "pixel " << x << "," << y;
        }
    }
}

// The name becomes the end of the test's name, so it must be unique in its list and hold only
// letters, digits and underscores.
struct LayoutCase {
    const char* name;
    BmpLayout layout;
};

class BmpLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayouts, DecodesEveryPixelTopRowFirst) {
    const BmpLayout& layout = GetParam().layout;
    // 13 columns: rows end inside a byte for 1 and 4 bits and need padding at every depth.
    const TestImage image = PatternImage(13, 5, layout.bitsPerPixel);
    // At 1 bit a row of 13 pixels takes 2 bytes, with 5 bits used in the second, and is stored as
    // 4. At 4 bits it takes 7 bytes stored as 8, and at 24 bits 39 stored as 40. The same image is
    // expected for bottom-up and top-down files, so the decoder has to undo the stored row order.
    const auto bytes = EncodeBmp(image, layout);
    const auto decoded = DecodeBitmapBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    ExpectPixels(image, *decoded);
}

// No case joins the 12-byte core header with top-down rows: a negative height marks those, and the
// core header's height is unsigned. At 16 bits, files without bit fields hold five bits per
// channel, while the 565 cases give green six and need the masks to be read.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpLayouts,
    ::testing::Values(
        LayoutCase{"bpp1", {.bitsPerPixel = 1}}, LayoutCase{"bpp1_top_down", {.bitsPerPixel = 1, .topDown = true}},
        LayoutCase{"bpp1_core", {.bitsPerPixel = 1, .headerSize = 12}}, LayoutCase{"bpp4", {.bitsPerPixel = 4}},
        LayoutCase{"bpp4_top_down", {.bitsPerPixel = 4, .topDown = true}},
        LayoutCase{"bpp4_core", {.bitsPerPixel = 4, .headerSize = 12}}, LayoutCase{"bpp8", {.bitsPerPixel = 8}},
        LayoutCase{"bpp8_top_down", {.bitsPerPixel = 8, .topDown = true}},
        LayoutCase{"bpp8_core", {.bitsPerPixel = 8, .headerSize = 12}},
        LayoutCase{"bpp8_v5", {.bitsPerPixel = 8, .headerSize = 124}}, LayoutCase{"bpp16", {.bitsPerPixel = 16}},
        LayoutCase{"bpp16_top_down", {.bitsPerPixel = 16, .topDown = true}},
        LayoutCase{"bpp16_565", {.bitsPerPixel = 16, .bitFields = true, .rgb565 = true}},
        LayoutCase{"bpp16_565_v3", {.bitsPerPixel = 16, .headerSize = 56, .bitFields = true, .rgb565 = true}},
        LayoutCase{"bpp24", {.bitsPerPixel = 24}}, LayoutCase{"bpp24_top_down", {.bitsPerPixel = 24, .topDown = true}},
        LayoutCase{"bpp24_core", {.bitsPerPixel = 24, .headerSize = 12}},
        LayoutCase{"bpp24_v4", {.bitsPerPixel = 24, .headerSize = 108}}, LayoutCase{"bpp32", {.bitsPerPixel = 32}},
        LayoutCase{"bpp32_top_down", {.bitsPerPixel = 32, .topDown = true}},
        LayoutCase{"bpp32_bitfields", {.bitsPerPixel = 32, .bitFields = true}},
        LayoutCase{"bpp32_bitfields_v5", {.bitsPerPixel = 32, .headerSize = 124, .bitFields = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapDecoder, SixteenBitChannelsSpanTheFullRange) {
    // Five-bit 10 is 82 of 255, not 80: the channel is stretched, not shifted.
    TestImage image(2, 1);
    // The shifts put five-bit values at the top of each byte, so 10, 9 and 31 become 80, 72 and
    // 248, and the encoder can store them without loss.
    image.at(0, 0) = {10 << 3, 9 << 3, 31 << 3};
    image.at(1, 0) = {0, 0, 0};
    const auto bytes = EncodeBmp(image, {.bitsPerPixel = 16});
    const auto decoded = DecodeBitmapBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    // Each five-bit value is scaled by 255/31 and rounded: 10 gives 82.3, so 82; 9 gives 74.03, so
    // 74; and 31 gives exactly 255. Shifting alone would leave 80, 72 and 248, and white would
    // never be reached.
    EXPECT_EQ(decoded->pixel(0, 0)[0], 82);
    EXPECT_EQ(decoded->pixel(0, 0)[1], 74);
    EXPECT_EQ(decoded->pixel(0, 0)[2], 255);
}

TEST(BitmapDecoder, IndicesBeyondAShortPaletteAreBlack) {
    TestImage image(4, 1);
    image.at(0, 0) = {255, 0, 0};
    image.at(1, 0) = {0, 255, 0};
    image.at(2, 0) = {10, 20, 30};
    image.at(3, 0) = {255, 0, 0};
    // The row has three distinct colours and the palette has room for two, so the third pixel's
    // index points past its end. The last pixel is red again, which shows that decoding goes on
    // correctly after the bad index.
    const auto bytes = EncodeBmp(image, {.bitsPerPixel = 8, .paletteEntries = 2});
    const auto decoded = DecodeBitmapBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    TestImage expected = image;
    expected.at(2, 0) = test::kBlack;
    ExpectPixels(expected, *decoded);
}

TEST(BitmapDecoder, PngColoursAreLaidOverBlack) {
    TestImage image = PatternImage(7, 3, 24);
    image.at(0, 0) = test::kWhite;
    image.at(1, 0) = test::kWhite;
    // One alpha per pixel, row by row, so entries 0 and 1 belong to the first two pixels of the
    // top row. The rest stay opaque and must come out unchanged.
    std::vector<std::uint8_t> alphas(image.pixels.size(), 255);
    alphas[0] = 0;
    alphas[1] = 128;
    const auto bytes = EncodePng(image, alphas);
    const auto decoded = DecodeBitmapBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    TestImage expected = image;
    expected.at(0, 0) = test::kBlack;
    // White at alpha 128 over black is 255 * 128 / 255 = 128 in each channel.
    expected.at(1, 0) = {128, 128, 128};
    ExpectPixels(expected, *decoded);
}

TEST(BitmapDecoder, RefusesPngChunksReachingBeyondTheFile) {
    // Such a length made the decoder reserve memory for it before finding the data missing.
    auto file = EncodePng(PatternImage(4, 4, 24));
    // The literal carries a closing zero byte that is not in the file at that place, so the search
    // pattern stops one short of its end.
    const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, file.end());
    // A PNG chunk starts with a four-byte length, highest byte first, and its type follows, so the
    // length begins four bytes before the name.
    const auto length = idat - 4;
    // Changing the highest byte claims at least 1,560,281,088 bytes. That is still below PNG's own
    // limit of 2^31 - 1, so the length is wrong only because the file is shorter. The chunk's
    // checksum does not cover the length and stays valid.
    length[0] = 0x5D;
    EXPECT_FALSE(DecodeBitmapBytes(file.data(), file.size()).has_value());
    // Bytes after the end chunk are ignored.
    file = EncodePng(PatternImage(4, 4, 24));
    file.insert(file.end(), {1, 2, 3});
    EXPECT_TRUE(DecodeBitmapBytes(file.data(), file.size()).has_value());
}

TEST(BitmapDecoder, EmptyFirstImageDataChunk) {
    // Found by the fuzzer: the decoder copied the empty chunk to a buffer it had not made
    // yet (memcpy to NULL). Without any image data this is a refusal.
    const std::vector<std::uint8_t> noData = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x29, 0x00, 0x00, 0x00, 0x13, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x44, 0x41, 0x54, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32,
    };
    EXPECT_FALSE(DecodeBitmapBytes(noData.data(), noData.size()).has_value());

    // An empty chunk before the real data is valid PNG and decodes as without it.
    const TestImage image = PatternImage(4, 3, 24);
    auto file = EncodePng(image);
    const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, file.end());
    const std::vector<std::uint8_t> empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // Four bytes before the type is where the real chunk begins, so the new one goes in whole
    // ahead of it. PNG lets image data be split over consecutive chunks, and an empty one adds
    // nothing to the stream.
    file.insert(idat - 4, empty.begin(), empty.end());
    const auto decoded = DecodeBitmapBytes(file.data(), file.size());
    ASSERT_TRUE(decoded.has_value());
    ExpectPixels(image, *decoded);
}

// A valid 24-bit file of 4 x 2 pixels with one change applied.
struct Refusal {
    const char* name;
    // Changes the file in place and may also resize or replace it. As this is a plain function
    // pointer, the lambdas in the list cannot capture anything.
    void (*spoil)(std::vector<std::uint8_t>& file);
};

// BMP numbers are stored low byte first. Bits above the lowest 16 are dropped, which Put32 relies
// on for its lower half. Nothing checks the position, so at + 1 must lie inside the file.
void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first: 100000 is 0x000186A0 and is written as A0 86 01 00.
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    Put16(f, at, v);
    Put16(f, at + 2, v >> 16);
}

class BmpRefusals : public ::testing::TestWithParam<Refusal> {};

// The starting file must be one the decoder accepts, so that the change alone explains the
// refusal. Its rows are 4 * 3 = 12 bytes and need no padding, which makes 24 bytes of pixels.
TEST_P(BmpRefusals, AreRefused) {
    auto file = EncodeBmp(TestImage(4, 2, {9, 9, 9}), {.bitsPerPixel = 24});
    GetParam().spoil(file);
    EXPECT_FALSE(DecodeBitmapBytes(file.data(), file.size()).has_value());
}

// Header fields by offset: 10 is where the pixels start, 14 the header size, 18 the width, 22 the
// height, 26 the planes, 28 the bits per pixel and 30 the compression. The negative width is -4,
// the valid width with its sign turned; only a height may be negative. Cutting 13 of the 24 pixel
// bytes leaves 11, less than one row.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpRefusals,
    ::testing::Values(Refusal{"rle8", [](auto& f) { Put32(f, 30, 1); }},
                      Refusal{"rle4", [](auto& f) { Put32(f, 30, 2); }},
                      Refusal{"bitfields_on_24_bits", [](auto& f) { Put32(f, 30, 3); }},
                      Refusal{"embedded_jpeg", [](auto& f) { Put32(f, 30, 4); }},
                      Refusal{"embedded_png", [](auto& f) { Put32(f, 30, 5); }},
                      Refusal{"two_bits", [](auto& f) { Put16(f, 28, 2); }},
                      Refusal{"sixty_four_bits", [](auto& f) { Put16(f, 28, 64); }},
                      Refusal{"two_planes", [](auto& f) { Put16(f, 26, 2); }},
                      Refusal{"zero_width", [](auto& f) { Put32(f, 18, 0); }},
                      Refusal{"zero_height", [](auto& f) { Put32(f, 22, 0); }},
                      Refusal{"negative_width", [](auto& f) { Put32(f, 18, 0xFFFFFFFC); }},
                      Refusal{"huge_size",
                              [](auto& f) {
                                  // Each side fits its field, but together they make
                                  // 10,000,000,000 pixels, more than 32 bits can count. A size
                                  // worked out in 32 bits would wrap round to a smaller number.
                                  Put32(f, 18, 100000);
                                  Put32(f, 22, 100000);
                              }},
                      Refusal{"unknown_header", [](auto& f) { Put32(f, 14, 64); }},
                      Refusal{"offset_inside_header", [](auto& f) { Put32(f, 10, 20); }},
                      Refusal{"offset_beyond_file", [](auto& f) { Put32(f, 10, 0x7FFFFFF0); }},
                      Refusal{"truncated_pixels", [](auto& f) { f.resize(f.size() - 13); }},
                      Refusal{"header_only", [](auto& f) { f.resize(30); }},
                      Refusal{"not_bm", [](auto& f) { f[1] = 'A'; }}, Refusal{"empty", [](auto& f) { f.clear(); }},
                      Refusal{"gif", [](auto& f) { f = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}; }},
                      Refusal{"text",
                              [](auto& f) {
                                  // Six bytes are fewer than the 14 of a BMP file header, so the
                                  // length has to be checked before any field is read.
                                  f.assign({'h', 'e', 'l', 'l', 'o', '\n'});
                              }},
                      Refusal{"png_signature_only",
                              [](auto& f) { f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A palette that is merely too short still decodes, with black for the missing entries; one with
// no entries at all is refused.
TEST(BitmapDecoder, RefusesPalettedFilesWithoutPalette) {
    auto file = EncodeBmp(TestImage(4, 2), {.bitsPerPixel = 8, .paletteEntries = 0});
    EXPECT_FALSE(DecodeBitmapBytes(file.data(), file.size()).has_value());
}

TEST(BitmapDecoder, RefusesZeroColourMasks) {
    auto file = EncodeBmp(TestImage(4, 2), {.bitsPerPixel = 32, .bitFields = true});
    // The masks follow the 14-byte file header and the 40-byte info header, as red, green and blue
    // of four bytes each, so green is at 58. Red and blue stay valid: one empty mask is enough for
    // a refusal.
    Put32(file, 54 + 4, 0);  // green mask
    EXPECT_FALSE(DecodeBitmapBytes(file.data(), file.size()).has_value());
}

TEST(BitmapDecoder, AcceptsALastRowWithoutPadding) {
    const TestImage image = PatternImage(5, 2, 24);
    auto file = EncodeBmp(image, {.bitsPerPixel = 24});
    // The two rows take 32 bytes, and the one cut off is the padding of the last stored row, so
    // every colour is still there. Compare the truncated_pixels refusal, where the cut reaches
    // into the colours.
    file.resize(file.size() - 1);  // 15 bytes of pixels, padded to 16
    const auto decoded = DecodeBitmapBytes(file.data(), file.size());
    ASSERT_TRUE(decoded.has_value());
    ExpectPixels(image, *decoded);
}

TEST(BitmapDecoder, ReadsFilesAndRefusesMissingOnes) {
    test::TempDir dir;
    const TestImage image = PatternImage(3, 3, 24);
    // Goes through a real file, with the encoder's default layout, and must give the same pixels
    // as decoding from memory.
    const auto decoded = DecodeBitmapFile(dir.Write("a.bmp", EncodeBmp(image)));
    ASSERT_TRUE(decoded.has_value());
    ExpectPixels(image, *decoded);
    EXPECT_FALSE(DecodeBitmapFile(dir.Path("missing.bmp")).has_value());
    // This file exists but has no bytes, unlike the missing one above. Both are reported as an
    // empty result, so a caller cannot tell them apart by it.
    EXPECT_FALSE(DecodeBitmapFile(dir.Write("empty.bmp", {})).has_value());
    EXPECT_FALSE(DecodeBitmapFile("").has_value());
}

}  // namespace
}  // namespace tavex
