// SPDX-License-Identifier: Apache-2.0
// Multimedia: one image sent in 960-byte fragments, one transport call per fragment. The
// standard frame with sub-command 19 and the reserved bytes 32 5E 00 carries, as payload:
//   long form  (kCommandMultimediaLong):  x/8 (16) y (16) width/8 (16) height (16) 00 00
//                                          count (16) number (16, from 0) | data
//   short form (kCommandMultimediaShort): a10 != 0 (8) a11 (8) 00 00 count (16) number (16)
//                                          | data
#pragma once

#include <cstdint>
#include <span>

#include "protocol/command_route.h"
#include "protocol/frame_record.h"

namespace tavex {

inline constexpr std::size_t kMultimediaFragmentBytes = 960;

struct MultimediaPlacement {
    bool longForm = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int a10 = 0;
    int a11 = 0;
};

inline const CommandRoute& MultimediaRoute(const MultimediaPlacement& placement) {
    return placement.longForm ? kRouteMultimediaLong : kRouteMultimediaShort;
}

FrameRecord MultimediaPayload(const MultimediaPlacement& placement, std::span<const std::uint8_t> fragment,
                              int fragmentCount, int fragmentNo);

}  // namespace tavex
