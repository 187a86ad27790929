// SPDX-License-Identifier: Apache-2.0
// Image groups: each image of a group is converted to planes and collected; the call
// that brings the group's last image cuts everything collected into 2048-byte fragments
// and sends them, each in its own image-fragment ContentRecord and content frame, in one
// transport call.
//
// Fragment record: the ContentRecord of kind '8' with head bytes b10..b12, byte 34 from
// flag34, byte 35 from sel35, byte 36 '1' on the first fragment and '2' on the others,
// the image count at 39, and the trailer FF 00 | 1 | fragment count | fragment number
// (1-based) | 00 00, "-1," after the last fragment only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame_record.h"

namespace tavex {

inline constexpr std::size_t kImageFragmentBytes = 2048;
// Fragment numbers and the image count travel in 16 bits.
inline constexpr std::int64_t kMaxImageFragments = 0xFFFF;
inline constexpr int kMaxGroupImages = 0xFFFF;

struct ImageGroupItem {
    int width = 0;  // the display area, which is the conversion rectangle
    int height = 0;
    int uid = 0;
    int colourMode = 0;
    int b10 = 0;
    int b11 = 0;
    int b12 = 0;
    int sel35 = 1;
    int flag34 = 0;
    int imageNo = 1;     // 1-based place of this image in its group
    int imageCount = 1;  // images in the group
};

// The fragment records of a finished group, one payload per content frame; nothing when
// the uid does not fit nine digits or there is no byte to send.
std::optional<FrameList> BuildImageGroupPayloads(const std::vector<std::uint8_t>& bytes, const ImageGroupItem& item);

// Hands a finished group's payloads to one transport call and returns its result.
using GroupDelivery = std::function<int(const FrameList&)>;

// 0 after collecting an image that is not the group's last; the delivery's result after
// the last one. 1, with nothing sent, for an unreadable image (the open group is then
// dropped), for a later image without an open group or one that does not fit the
// group, and for a group the wire format cannot carry.
int ImageGroupSend(const std::string& path, const ImageGroupItem& item, const GroupDelivery& deliver);

// The group's frames go to the card at ip in one transport call.
int ImageGroupSend(std::string_view ip, int netMode, const std::string& path, const ImageGroupItem& item);

}  // namespace tavex
