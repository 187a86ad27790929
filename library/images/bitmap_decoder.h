// SPDX-License-Identifier: Apache-2.0
// Reads an image file once into memory as top-down RGB pixels.
//
// Accepted: uncompressed BMP (1, 4, 8, 16, 24 and 32 bits per pixel, with a core, info,
// V3, V4 or V5 header, bit fields for 16 and 32 bits, bottom-up or top-down) and PNG.
// Everything else (RLE or embedded JPEG/PNG BMPs, 2-bit or 64-bit BMPs, truncated pixel
// data, other formats) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavex {

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, row 0 at the top

    const std::uint8_t* pixel(int x, int y) const {
        return rgb.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    }
};

// A decompression bomb or a corrupt size field must not take the host's memory.
inline constexpr std::int64_t kMaxDecodedPixels = std::int64_t{1} << 24;

std::optional<DecodedBitmap> DecodeBitmapBytes(const std::uint8_t* bytes, std::size_t size);

// Nothing when the file cannot be read or is not an accepted image.
std::optional<DecodedBitmap> DecodeBitmapFile(const std::string& path);

}  // namespace tavex
