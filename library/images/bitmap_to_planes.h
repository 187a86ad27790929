// SPDX-License-Identifier: Apache-2.0
// Turns an image into the card's packed one-bit planes for a target rectangle.
//
// One plane per LED colour: red; red, green; or red, green, blue for colour modes 0, 1
// and 2 (any other mode counts as 0). A bit is 1 when its colour component is at most
// 80, so black is all ones; target pixels beyond the image's right or bottom edge are 1
// in every plane, image pixels beyond the target are ignored. Pixels are taken row by
// row, top row first; every eight make one byte per plane (first pixel in bit 7), the
// planes' bytes interleaved in plane order. The eight-pixel groups run on across row
// ends, and a last group of fewer than eight pixels is not written (its bytes stay 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "images/bitmap_decoder.h"

namespace tavex {

inline constexpr int kPlaneThreshold = 80;

// Largest plane buffer the library builds; far beyond any display area.
inline constexpr std::int64_t kMaxPlaneBytes = std::int64_t{1} << 28;

int ClampColourMode(int colourMode);
int PlaneCount(int colourMode);

// (planes x width x height) / 8; 0 when the rectangle is empty.
std::int64_t PlaneBytes(int colourMode, int width, int height);

// Nothing only when the buffer would exceed kMaxPlaneBytes.
std::optional<std::vector<std::uint8_t>> PixelsToPlanes(const DecodedBitmap& bitmap, int colourMode, int width,
                                                        int height);

// Nothing when the file cannot be read or is not an accepted image, so that callers
// never send a picture of nothing.
std::optional<std::vector<std::uint8_t>> BitmapToPlanes(const std::string& path, int colourMode, int width, int height);

}  // namespace tavex
