// SPDX-License-Identifier: Apache-2.0
#include "images/bitmap_to_planes.h"

#include <algorithm>
#include <cstdint>

#include "images/little_endian_words.h"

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

namespace {

// Eight RGB pixels (24 bytes) to one byte per plane, without a branch or a loop per pixel.
//
// The 24 bytes are read as three 64-bit words and every byte's "at most 80" test is done
// in all eight lanes at once, leaving the answer in each byte's top bit. The eight bytes
// of one colour fall into different byte lanes of the three words (3i + c covers every
// lane once mod 8), so masking and OR-ing the words gives one word holding that colour's
// eight answers, one per lane, in a known order. One multiplication then moves each
// lane's bit to its pixel's place in the top byte: the terms land on distinct bits, so
// nothing carries into that byte.
struct PlaneGather {
    std::uint64_t mask[3] = {0, 0, 0};  // the colour's lanes in each word
    std::uint64_t magic = 0;
};

constexpr PlaneGather GatherFor(int colour) {
    PlaneGather gather;
    for (int pixel = 0; pixel < 8; ++pixel) {
        const int byte = 3 * pixel + colour;
        const int lane = byte % 8;
        gather.mask[byte / 8] |= std::uint64_t{0x80} << (8 * lane);
        // After the answers are shifted down to bit 0 of their lane: lane bit 8*lane goes
        // to bit 63 - pixel (the first pixel ends in bit 7 of the top byte).
        gather.magic |= std::uint64_t{1} << (63 - pixel - 8 * lane);
    }
    return gather;
}

constexpr PlaneGather kGather[3] = {GatherFor(0), GatherFor(1), GatherFor(2)};

constexpr std::uint64_t kLaneTop = 0x8080808080808080ull;
constexpr std::uint64_t kLaneOne = 0x0101010101010101ull;

// Top bit of each byte lane set where that byte is at most the threshold.
constexpr std::uint64_t AtMostThreshold(std::uint64_t bytes) {
    // (b | 0x80) - 81 keeps every lane at 47 or more, so no lane borrows from its
    // neighbour, and has its top bit set exactly when b & 0x7F is 81 or more.
    const std::uint64_t aboveInLowHalf = (bytes | kLaneTop) - kLaneOne * (kPlaneThreshold + 1);
    return ~(bytes | aboveInLowHalf) & kLaneTop;
}

constexpr std::uint8_t GatherPlane(const std::uint64_t (&answers)[3], const PlaneGather& gather) {
    const std::uint64_t lanes =
        (answers[0] & gather.mask[0]) | (answers[1] & gather.mask[1]) | (answers[2] & gather.mask[2]);
    return static_cast<std::uint8_t>(((lanes >> 7) * gather.magic) >> 56);
}

// Both tricks checked here for every input they can see.
constexpr bool ThresholdHoldsForEveryByte() {
    for (std::uint64_t value = 0; value < 256; ++value) {
        const std::uint64_t lanes = AtMostThreshold(value * kLaneOne);
        if (lanes != (value <= kPlaneThreshold ? kLaneTop : 0)) return false;
    }
    return true;
}
static_assert(ThresholdHoldsForEveryByte());

constexpr bool GatherHoldsForEveryPattern(int colour) {
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        std::uint64_t answers[3] = {0, 0, 0};
        for (int pixel = 0; pixel < 8; ++pixel) {
            if ((pattern >> (7 - pixel)) & 1u) {
                const int byte = 3 * pixel + colour;
                answers[byte / 8] |= std::uint64_t{0x80} << (8 * (byte % 8));
            }
        }
        if (GatherPlane(answers, kGather[colour]) != pattern) return false;
    }
    return true;
}
static_assert(GatherHoldsForEveryPattern(0) && GatherHoldsForEveryPattern(1) && GatherHoldsForEveryPattern(2));

// The pixel stream of the target, written as planes: every eight pixels give one byte per
// plane. Groups of eight run on across row ends.
class PlaneWriter {
public:
    PlaneWriter(std::uint8_t* out, int planes) : next_(out), planes_(planes) {}

    void Row(const std::uint8_t* rgb, int inside, int width) {
        int x = 0;
        // A group left open by the previous row is finished pixel by pixel.
        for (; x < inside && pending_ != 0; ++x) Pixel(rgb + 3 * x);
        for (; x + 8 <= inside; x += 8) Eight(rgb + 3 * x);
        for (; x < inside; ++x) Pixel(rgb + 3 * x);
        // Beyond the image: ones in every plane.
        constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        for (; x < width && pending_ != 0; ++x) Pixel(kBlack);
        for (; x + 8 <= width; x += 8) {
            for (int plane = 0; plane < planes_; ++plane) *next_++ = 0xFF;
        }
        for (; x < width; ++x) Pixel(kBlack);
    }

private:
    void Eight(const std::uint8_t* rgb) {
        const std::uint64_t answers[3] = {AtMostThreshold(LoadLe64(rgb)), AtMostThreshold(LoadLe64(rgb + 8)),
                                          AtMostThreshold(LoadLe64(rgb + 16))};
        for (int plane = 0; plane < planes_; ++plane) *next_++ = GatherPlane(answers, kGather[plane]);
    }

    // Bits shift in from the right, so after eight pixels the first one sits in bit 7.
    void Pixel(const std::uint8_t* rgb) {
        for (int plane = 0; plane < 3; ++plane) {
            bits_[plane] = (bits_[plane] << 1) | unsigned{rgb[plane] <= kPlaneThreshold};
        }
        if (++pending_ != 8) return;
        for (int plane = 0; plane < planes_; ++plane) *next_++ = static_cast<std::uint8_t>(bits_[plane]);
        bits_[0] = bits_[1] = bits_[2] = 0;
        pending_ = 0;
    }

    std::uint8_t* next_;
    int planes_;
    unsigned bits_[3] = {0, 0, 0};
    int pending_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> PixelsToPlanes(const DecodedBitmap& bitmap, int colourMode, int width,
                                                        int height) {
    const std::int64_t size = PlaneBytes(colourMode, width, height);
    if (size > kMaxPlaneBytes) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
    if (size == 0) return out;

    PlaneWriter writer(out.data(), PlaneCount(colourMode));
    for (int y = 0; y < height; ++y) {
        const int inside = y < bitmap.height ? std::min(width, bitmap.width) : 0;
        writer.Row(inside > 0 ? bitmap.pixel(0, y) : nullptr, inside, width);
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
