// SPDX-License-Identifier: Apache-2.0
// Writes the pictures the Wine leg sends, 64 x 32 each: a BMP of every pixel depth the
// library reads and a PNG, all of the same scene so every file exercises the colours.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/test_images.h"

using tavex::test::BmpLayout;
using tavex::test::Rgb;
using tavex::test::TestImage;

namespace {

// A square of 8 x 8 pixels is painted only where its column and row numbers add up to an even
// number; the others keep what TestImage started with. At (16, 0) the sum is 2, so it is painted
// with colours[1], green.
TestImage Scene() {
    TestImage image(64, 32);
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 0}, {40, 200, 90}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if ((x / 8 + y / 8) % 2 == 0) image.at(x, y) = colours[(x / 16 + y / 16) % 6];
        }
    }
    return image;
}

// A 1-bit BMP can hold two colours, so this picture puts only black on the starting background:
// slanted stripes, and a line from (0, 0) down to (63, 31).
TestImage TwoColours() {
    TestImage image(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if ((x + y) % 5 == 0 || y == x / 2) image.at(x, y) = tavex::test::kBlack;
        }
    }
    return image;
}

bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Without binary mode the Windows runtime would write each 0x0A byte as CR LF and spoil the
    // picture.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const TestImage scene = Scene();
    bool ok = Save(dir + "/bmp1.bmp", tavex::test::EncodeBmp(TwoColours(), BmpLayout{.bitsPerPixel = 1}));
    // &= still runs the call on its right after a failure, so the remaining files are tried and
    // one failure is enough for exit code 1.
    ok &= Save(dir + "/bmp4.bmp", tavex::test::EncodeBmp(scene, BmpLayout{.bitsPerPixel = 4}));
    ok &= Save(dir + "/bmp8.bmp", tavex::test::EncodeBmp(scene, BmpLayout{.bitsPerPixel = 8, .topDown = true}));
    ok &= Save(dir + "/bmp16.bmp", tavex::test::EncodeBmp(scene, BmpLayout{.bitsPerPixel = 16}));
    ok &= Save(dir + "/bmp24.bmp", tavex::test::EncodeBmp(scene, BmpLayout{.bitsPerPixel = 24}));
    ok &= Save(dir + "/bmp32.bmp", tavex::test::EncodeBmp(scene, BmpLayout{.bitsPerPixel = 32, .headerSize = 108}));
    ok &= Save(dir + "/image.png", tavex::test::EncodePng(scene));
    return ok ? 0 : 1;
}
