// Multimedia: one image sent in 960-byte fragments, each in a frame of its own layout,
// one transport call per fragment.
//
//   FE 5C 4B 89 | L + 19 (32) | command | 19 32 5E 00 | L (32)
//   long form  (0x78, L = n + 14): x/8 (16) y (16) width/8 (16) height (16) 00 00
//                                  count (16) number (16, from 0) | data | FF FF
//   short form (0x6C, L = n + 8):  a10 != 0 (8) a11 (8) 00 00 count (16) number (16)
//                                  | data | FF FF
#pragma once

#include <cstdint>
#include <span>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr std::size_t kMultimediaFragmentBytes = 960;
inline constexpr std::uint8_t kMultimediaLong = 0x78;
inline constexpr std::uint8_t kMultimediaShort = 0x6C;

struct MultimediaPlacement {
    bool longForm = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int a10 = 0;
    int a11 = 0;
};

FrameRecord BuildMultimediaFrame(const MultimediaPlacement& placement, std::span<const std::uint8_t> fragment,
                                 int fragmentCount, int fragmentNo);

}  // namespace tavex
