// SPDX-License-Identifier: Apache-2.0
#include "images/image_group_send.h"

#include <algorithm>
#include <span>

#include "commands/command_send.h"
#include "commands/content_record.h"
#include "core/export_guard.h"
#include "images/bitmap_to_planes.h"
#include "images/fragment_count.h"
#include "images/group_buffer.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

// (planes x count x width x height) / 8, saturating instead of overflowing.
std::int64_t GroupBytes(int colourMode, int count, int width, int height) {
    if (count <= 0 || width <= 0 || height <= 0) return 0;
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    const std::int64_t factor = static_cast<std::int64_t>(PlaneCount(colourMode)) * count;
    // Dividing first keeps the product in range. The saturated result then yields a fragment count
    // far above the limit, so the caller refuses the group before allocating.
    if (pixels > INT64_MAX / factor) return INT64_MAX;
    return pixels * factor / 8;
}

std::int64_t FragmentsFor(std::int64_t bytes) {
    return FragmentCount(bytes, static_cast<std::int64_t>(kImageFragmentBytes));
}

}  // namespace

std::optional<FrameList> BuildImageGroupPayloads(const std::vector<std::uint8_t>& bytes, const ImageGroupItem& item) {
    const std::int64_t count = FragmentsFor(static_cast<std::int64_t>(bytes.size()));
    // An empty group has no fragment to send. The upper limit also makes the narrowing of count
    // and i + 1 to int below lossless.
    if (count == 0 || count > kMaxImageFragments) return std::nullopt;
    FrameList frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t start = static_cast<std::size_t>(i) * kImageFragmentBytes;
        // The last fragment takes what is left: 5000 bytes give lengths 2048, 2048 and 904, with
        // marks '1', '2', '2' and lastFlag only on the third.
        const std::size_t length = std::min(kImageFragmentBytes, bytes.size() - start);
        ContentRecord record;
        record.data = std::span<const std::uint8_t>(bytes.data() + start, length);
        record.kind = kKindImageGroup;
        record.uid = item.uid;
        record.colourMode = item.colourMode;
        record.head1 = item.b10;
        record.head2 = item.b11;
        record.head3 = item.b12;
        record.optionDigit = item.sel35;
        record.switchFlag = item.flag34;
        record.rawByte = 0;
        record.sequenceNo = 1;
        record.variant = item.imageCount;
        record.lastFlag = i == count - 1;
        record.mark = i == 0 ? '1' : '2';
        record.partCount = static_cast<int>(count);
        record.partNo = static_cast<int>(i + 1);
        const auto encoded = EncodeContentRecord(record);
        if (!encoded) return std::nullopt;
        frames.push_back(*encoded);
    }
    return frames;
}

int ImageGroupSend(const std::string& path, const ImageGroupItem& item, const GroupDelivery& deliver) {
    GroupBuffer& group = TheGroupBuffer();
    ImageGroupItem values = item;
    // Numbers below 1 count as 1, so they start a new group too.
    values.imageNo = std::max(values.imageNo, 1);

    if (values.imageNo == 1) {
        // A first image always ends whatever group was still open.
        group.Release();
        // The conversion clamps the mode itself; it is clamped here as well because a one-image
        // group puts this value in its record.
        values.colourMode = ClampColourMode(values.colourMode);
        values.imageCount = std::max(values.imageCount, 1);
        if (values.imageCount > kMaxGroupImages) return SendResult::Failed;
        const std::int64_t size = GroupBytes(values.colourMode, values.imageCount, values.width, values.height);
        // Checked before the image is read, so an oversized group costs neither decoding nor
        // memory.
        if (FragmentsFor(size) > kMaxImageFragments) return SendResult::Failed;
        auto planes = BitmapToPlanes(path, values.colourMode, values.width, values.height);
        if (!planes) return SendResult::Failed;
        // The division by 8 is done once for the whole group, so the images always fit: eight 3x3
        // one-plane images reserve 72 / 8 = 9 bytes but fill 8 x 1.
        group.Open(static_cast<std::size_t>(size));
        std::copy(planes->begin(), planes->end(), group.bytes.begin());
        group.fill = planes->size();
    } else {
        if (!group.open) return SendResult::Failed;
        auto planes = BitmapToPlanes(path, values.colourMode, values.width, values.height);
        if (!planes) {
            group.Release();
            return SendResult::Failed;
        }
        // Kept open: the host may offer this image again in the group's size.
        if (planes->size() > group.room()) return SendResult::Failed;
        // Images are laid end to end in call order; imageNo does not choose the position.
        std::copy(planes->begin(), planes->end(), group.bytes.begin() + static_cast<std::ptrdiff_t>(group.fill));
        group.fill += planes->size();
    }

    if (values.imageNo != values.imageCount) return SendResult::Confirmed;

    // Only the filled part is sent, so unused room adds no fragments. The group is closed before
    // encoding and delivery, so after a failed send the host must begin again with image 1.
    std::vector<std::uint8_t> collected = std::move(group.bytes);
    collected.resize(group.fill);
    group.Release();
    const auto payloads = BuildImageGroupPayloads(collected, values);
    if (!payloads) return SendResult::Failed;
    return deliver(*payloads);
}

int ImageGroupSend(std::string_view ip, int netMode, const std::string& path, const ImageGroupItem& item) {
    return ImageGroupSend(
        path, item, [&](const FrameList& payloads) { return SendCommandNet(kRouteImageGroup, ip, netMode, payloads); });
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendImageGroup_Net(const char* path, const char* ip, int mode, int width, int height, int uid,
                                            int colourMode, int b10, int b11, int b12, int sel35, int flag34,
                                            int imageNo, int imageCount) {
    return Guarded(SendResult::Failed, [&] {
        if (path == nullptr || ip == nullptr) return SendResult::Failed;
        const ImageGroupItem item{width, height, uid, colourMode, b10, b11, b12, sel35, flag34, imageNo, imageCount};
        return ImageGroupSend(ip, mode, path, item);
    });
}

// The same fragment frames as over the network, through the serial line.
TAVEX_API int TAVEX_CALL SendImageGroup_Com(const char* path, const char* rs485Address, int lineType, int comPort,
                                            int baudRate, int width, int height, int uid, int colourMode, int b10,
                                            int b11, int b12, int sel35, int flag34, int imageNo, int imageCount) {
    return Guarded(SendResult::Failed, [&] {
        if (path == nullptr || rs485Address == nullptr) return SendResult::Failed;
        const ImageGroupItem item{width, height, uid, colourMode, b10, b11, b12, sel35, flag34, imageNo, imageCount};
        const ComLine line{rs485Address, lineType, comPort, baudRate};
        return ImageGroupSend(
            path, item, [&](const FrameList& payloads) { return SendCommandCom(kRouteImageGroup, line, payloads); });
    });
}
