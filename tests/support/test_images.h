// SPDX-License-Identifier: Apache-2.0
// Image files made by the tests themselves: BMP in every layout the library accepts
// (and some it must refuse), and PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavex::test {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row 0 at the top

    TestImage(int w, int h, Rgb fill = kWhite);
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct BmpLayout {
    int bitsPerPixel = 24;  // 1, 4, 8 (palette built from the image's colours), 16, 24, 32
    bool topDown = false;
    int headerSize = 40;      // 12 (core), 40, 56, 108, 124
    bool bitFields = false;   // 16/32 bits: masks given explicitly (compression 3)
    bool rgb565 = false;      // 16 bits with bit fields: 5-6-5 instead of 5-5-5
    int paletteEntries = -1;  // paletted: entries written (-1: the colours used)
};

// Writes the image in the given layout. Colours of 16-bit files are cut to 5 (or 6) bits.
std::vector<std::uint8_t> EncodeBmp(const TestImage& image, const BmpLayout& layout = {});

// Alpha 255 everywhere unless alphas (one per pixel) are given.
std::vector<std::uint8_t> EncodePng(const TestImage& image, const std::vector<std::uint8_t>& alphas = {});

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes to a file of that name and returns its path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string Path(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace tavex::test
