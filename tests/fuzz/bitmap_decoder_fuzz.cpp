// SPDX-License-Identifier: Apache-2.0
// Image files come from anywhere on the host's disk: decoding and converting any bytes
// must end in an image or a refusal, never a crash, a leak or a read out of bounds.
// The first two bytes choose the colour mode and the target size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "images/bitmap_decoder.h"
#include "images/bitmap_to_planes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int colourMode = data[0] % 4;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[1] / 64 * 7;
    const auto bitmap = tavex::DecodeBitmapBytes(data + 2, size - 2);
    if (!bitmap) return 0;
    if (bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->rgb.size() != static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height) * 3) {
        std::abort();
    }
    const auto planes = tavex::PixelsToPlanes(*bitmap, colourMode, width, height);
    if (!planes || static_cast<std::int64_t>(planes->size()) != tavex::PlaneBytes(colourMode, width, height)) {
        std::abort();
    }
    return 0;
}
