// SPDX-License-Identifier: Apache-2.0
#include "images/multimedia.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "images/bitmap_to_planes.h"
#include "images/fragment_count.h"
#include "images/group_buffer.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

FrameRecord MultimediaPayload(const MultimediaPlacement& placement, std::span<const std::uint8_t> fragment,
                              int fragmentCount, int fragmentNo) {
    FrameRecord payload;
    if (placement.longForm) {
        payload.le16(static_cast<std::uint32_t>(placement.x / 8));
        payload.le16(static_cast<std::uint32_t>(placement.y));
        payload.le16(static_cast<std::uint32_t>(placement.width / 8));
        payload.le16(static_cast<std::uint32_t>(placement.height));
        payload.le16(0);
    } else {
        payload.byte(placement.a10 != 0 ? 1 : 0);
        payload.byte(static_cast<std::uint32_t>(placement.a11));
        payload.le16(0);
    }
    payload.le16(static_cast<std::uint32_t>(fragmentCount));
    payload.le16(static_cast<std::uint32_t>(fragmentNo));
    payload.append(fragment.data(), fragment.size());
    return payload;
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
        const std::int64_t count = FragmentCount(size, static_cast<std::int64_t>(kMultimediaFragmentBytes));
        // No fragment, or more than 16-bit fragment numbers can count.
        if (count == 0 || count > 0xFFFF) return SendResult::Failed;
        const auto planes = BitmapToPlanes(path, colours, width, height);
        if (!planes) return SendResult::Failed;

        const MultimediaPlacement placement{(longForm & 0xFF) != 0, x, y, width, height, a10, a11};
        int result = SendResult::Failed;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::size_t start = static_cast<std::size_t>(i) * kMultimediaFragmentBytes;
            const std::size_t length = std::min(kMultimediaFragmentBytes, planes->size() - start);
            result = SendCommandNet(MultimediaRoute(placement), ip, mode,
                                    MultimediaPayload(placement, std::span(planes->data() + start, length),
                                                      static_cast<int>(count), static_cast<int>(i)));
            if (result != SendResult::Confirmed) break;
        }
        return result;
    });
}
