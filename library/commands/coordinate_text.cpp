// SPDX-License-Identifier: Apache-2.0
#include "commands/coordinate_text.h"

#include <cstdint>

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

// Encodes a text with its position and sends it over the network in one frame. A text over 255
// bytes yields no record, which SendCommandNet reports as Failed.
std::optional<FrameRecord> EncodeCoordinateText(std::string_view text, int x, int y, int extra1, int extra2,
                                                int extra3) {
    if (text.size() > 0xFF) return std::nullopt;
    FrameRecord payload;
    payload.byte(0x80);
    // Low byte first: x = 300 travels as 2C 01.
    payload.le16(static_cast<std::uint32_t>(x));
    payload.le16(static_cast<std::uint32_t>(y));
    payload.byte(0x00);
    payload.byte(static_cast<std::uint32_t>(extra1));
    payload.byte(static_cast<std::uint32_t>(extra2) << 4 | static_cast<std::uint32_t>(extra3));
    // Counts bytes, not characters, so a double-byte character adds two.
    payload.byte(static_cast<std::uint32_t>(text.size()));
    payload.append(text);
    return payload;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendCoordinateText_Net(const char* text, const char* ip, int netMode, int x, int y, int extra1,
                                                int extra2, int extra3) {
    return Guarded(SendResult::Failed, [&] {
        // Checked first because both pointers become string_views below, which need a real string.
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        return SendCommandNet(kRouteCoordinateText, ip, netMode,
                              EncodeCoordinateText(text, x, y, extra1, extra2, extra3));
    });
}
