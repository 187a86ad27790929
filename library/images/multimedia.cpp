#include "images/multimedia.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/export_guard.h"
#include "images/bitmap_to_planes.h"
#include "images/group_buffer.h"
#include "protocol/send_result.h"
#include "tavex.h"
#include "transport/net_send.h"

namespace tavex {

FrameRecord BuildMultimediaFrame(const MultimediaPlacement& placement, std::span<const std::uint8_t> fragment,
                                 int fragmentCount, int fragmentNo) {
    const std::uint32_t length = static_cast<std::uint32_t>(fragment.size()) + (placement.longForm ? 14 : 8);
    FrameRecord frame;
    frame.append(std::string_view("\xFE\x5C\x4B\x89", 4));
    frame.le32(length + 19);
    frame.byte(placement.longForm ? kMultimediaLong : kMultimediaShort);
    frame.append(std::string_view("\x19\x32\x5E\x00", 4));
    frame.le32(length);
    if (placement.longForm) {
        frame.le16(static_cast<std::uint32_t>(placement.x / 8));
        frame.le16(static_cast<std::uint32_t>(placement.y));
        frame.le16(static_cast<std::uint32_t>(placement.width / 8));
        frame.le16(static_cast<std::uint32_t>(placement.height));
        frame.le16(0);
    } else {
        frame.byte(placement.a10 != 0 ? 1 : 0);
        frame.byte(static_cast<std::uint32_t>(placement.a11));
        frame.le16(0);
    }
    frame.le16(static_cast<std::uint32_t>(fragmentCount));
    frame.le16(static_cast<std::uint32_t>(fragmentNo));
    frame.append(fragment.data(), fragment.size());
    frame.byte(0xFF);
    frame.byte(0xFF);
    return frame;
}

}  // namespace tavex

using namespace tavex;

// Every fragment is sent and answered on its own. The first fragment that fails ends the
// send with its result: the card would otherwise hold an incomplete picture while the
// host is told it went through.
TAVEX_API int TAVEX_CALL SendMultimedia_Net(const char* path, const char* ip, int mode, int longForm, int x, int y,
                                            int width, int height, int colourMode, int a10, int a11) {
    return Guarded(SendResult::Failed, [&] {
        if (path == nullptr || ip == nullptr) return SendResult::Failed;
        // Multimedia takes the group buffer's place, so a group still being collected ends.
        TheGroupBuffer().Release();
        const int colours = ClampColourMode(colourMode);
        const std::int64_t size = PlaneBytes(colours, width, height);
        const std::int64_t count =
            (size + static_cast<std::int64_t>(kMultimediaFragmentBytes) - 1) / static_cast<std::int64_t>(kMultimediaFragmentBytes);
        // No fragment, or more than 16-bit fragment numbers can count.
        if (count == 0 || count > 0xFFFF) return SendResult::Failed;
        const auto planes = BitmapToPlanes(path, colours, width, height);
        if (!planes) return SendResult::Failed;

        const MultimediaPlacement placement{(longForm & 0xFF) != 0, x, y, width, height, a10, a11};
        int result = SendResult::Failed;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::size_t start = static_cast<std::size_t>(i) * kMultimediaFragmentBytes;
            const std::size_t length = std::min(kMultimediaFragmentBytes, planes->size() - start);
            FrameList frames{BuildMultimediaFrame(placement, std::span(planes->data() + start, length),
                                                  static_cast<int>(count), static_cast<int>(i))};
            result = SendFramesNet(ip, mode, std::move(frames));
            if (result != SendResult::Confirmed) break;
        }
        return result;
    });
}
