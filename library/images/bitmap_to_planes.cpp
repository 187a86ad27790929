#include "images/bitmap_to_planes.h"

#include <algorithm>
#include <cstdint>

namespace tavex {

int ClampColourMode(int colourMode) { return colourMode < 0 || colourMode > 2 ? 0 : colourMode; }

int PlaneCount(int colourMode) { return ClampColourMode(colourMode) + 1; }

std::int64_t PlaneBytes(int colourMode, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // At most 3 x (2^31)^2, which would overflow: saturate instead.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    const int planes = PlaneCount(colourMode);
    if (pixels > INT64_MAX / planes) return INT64_MAX;
    return pixels * planes / 8;
}

std::optional<std::vector<std::uint8_t>> PixelsToPlanes(const DecodedBitmap& bitmap, int colourMode,
                                                        int width, int height) {
    const std::int64_t size = PlaneBytes(colourMode, width, height);
    if (size > kMaxPlaneBytes) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
    if (size == 0) return out;

    const int planes = PlaneCount(colourMode);
    std::uint8_t* next = out.data();
    // Bits shift in from the right, so after eight pixels the first one sits in bit 7.
    // The threshold tests give 0 or 1 without branching: pixel data is unpredictable.
    unsigned red = 0, green = 0, blue = 0, count = 0;
    auto flushWhenFull = [&] {
        if (++count != 8) return;
        *next++ = static_cast<std::uint8_t>(red);
        if (planes > 1) *next++ = static_cast<std::uint8_t>(green);
        if (planes > 2) *next++ = static_cast<std::uint8_t>(blue);
        red = green = blue = count = 0;
    };

    for (int y = 0; y < height; ++y) {
        const int inside = y < bitmap.height ? std::min(width, bitmap.width) : 0;
        const std::uint8_t* p = inside > 0 ? bitmap.pixel(0, y) : nullptr;
        for (int x = 0; x < inside; ++x, p += 3) {
            red = (red << 1) | unsigned{p[0] <= kPlaneThreshold};
            green = (green << 1) | unsigned{p[1] <= kPlaneThreshold};
            blue = (blue << 1) | unsigned{p[2] <= kPlaneThreshold};
            flushWhenFull();
        }
        for (int x = inside; x < width; ++x) {
            red = (red << 1) | 1u;
            green = (green << 1) | 1u;
            blue = (blue << 1) | 1u;
            flushWhenFull();
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> BitmapToPlanes(const std::string& path, int colourMode, int width,
                                                        int height) {
    if (PlaneBytes(colourMode, width, height) > kMaxPlaneBytes) return std::nullopt;
    const auto bitmap = DecodeBitmapFile(path);
    if (!bitmap) return std::nullopt;
    return PixelsToPlanes(*bitmap, colourMode, width, height);
}

}  // namespace tavex
