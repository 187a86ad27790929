// SPDX-License-Identifier: Apache-2.0
// Bitmap conversion speed, in pixels per second. For each size and colour mode:
//   PlanesFromPixels  - the conversion of pixels already decoded in memory;
//   PlanesFromFile    - the whole BitmapToPlanes: read the file, decode, convert;
//   MemoryPass        - one plain read of the same decoded pixels, the floor the
//                       conversion is measured against;
//   FileReadPass      - reading the BMP file into memory plus one pass over its bytes,
//                       the floor PlanesFromFile is measured against (goal: within 3x,
//                       and at least 150 M pixels/s at 1024x256).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/bitmap_decoder.h"
#include "images/bitmap_to_planes.h"
#include "platform/platform.h"

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{192, 64}, {1024, 256}};

// A picture with every threshold outcome in every channel.
tavex::DecodedBitmap Picture(Size size) {
    tavex::DecodedBitmap bitmap;
    bitmap.width = size.width;
    bitmap.height = size.height;
    bitmap.rgb.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
    std::uint32_t state = 12345;
    for (auto& byte : bitmap.rgb) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bitmap;
}

// The same picture as a bottom-up 24-bit BMP file in the temporary directory.
std::string PictureFile(Size size) {
    const tavex::DecodedBitmap bitmap = Picture(size);
    const std::uint32_t stride = (static_cast<std::uint32_t>(size.width) * 3 + 3) & ~3u;
    const std::uint32_t pixels = stride * static_cast<std::uint32_t>(size.height);
    std::vector<std::uint8_t> file;
    auto le = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    file.push_back('B');
    file.push_back('M');
    le(54 + pixels, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(static_cast<std::uint32_t>(size.width), 4);
    le(static_cast<std::uint32_t>(size.height), 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(pixels, 4);
    le(0, 16);
    for (int y = size.height - 1; y >= 0; --y) {
        for (int x = 0; x < size.width; ++x) {
            const std::uint8_t* p = bitmap.pixel(x, y);
            file.insert(file.end(), {p[2], p[1], p[0]});
        }
        file.resize(file.size() + (stride - static_cast<std::uint32_t>(size.width) * 3), 0);
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("tavex-bench-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".bmp");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path.string();
}

void Label(benchmark::State& state, Size size, int mode) {
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " mode " + std::to_string(mode));
}

void PlanesFromPixels(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    const tavex::DecodedBitmap bitmap = Picture(size);
    for (auto _ : state) {
        auto planes = tavex::PixelsToPlanes(bitmap, mode, size.width, size.height);
        benchmark::DoNotOptimize(planes->data());
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
    Label(state, size, mode);
}
BENCHMARK(PlanesFromPixels)->ArgsProduct({{0, 1}, {0, 1, 2}});

void PlanesFromFile(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    const std::string path = PictureFile(size);
    for (auto _ : state) {
        auto planes = tavex::BitmapToPlanes(path, mode, size.width, size.height);
        if (!planes) state.SkipWithError("the bitmap could not be read");
        benchmark::DoNotOptimize(planes);
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
    Label(state, size, mode);
    std::filesystem::remove(path);
}
BENCHMARK(PlanesFromFile)->ArgsProduct({{0, 1}, {0, 1, 2}});

void MemoryPass(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const tavex::DecodedBitmap bitmap = Picture(size);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint8_t byte : bitmap.rgb) sum += byte;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}
BENCHMARK(MemoryPass)->Arg(0)->Arg(1);

void FileReadPass(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const std::string path = PictureFile(size);
    for (auto _ : state) {
        const auto bytes = tavex::platform::read_regular_file(path, std::size_t{1} << 28);
        if (!bytes) state.SkipWithError("the bitmap could not be read");
        std::uint32_t sum = 0;
        for (std::uint8_t byte : *bytes) sum += byte;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::filesystem::remove(path);
}
BENCHMARK(FileReadPass)->Arg(0)->Arg(1);

}  // namespace
