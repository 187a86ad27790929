// SPDX-License-Identifier: Apache-2.0
#include "images/play_image_group.h"

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

// Packs ten host integers into one fixed-layout payload and sends it over the network or a serial
// line. Both exported calls fill the array in parameter order, so p[n] holds the host's p(n+1).
// They differ only in how the card is addressed, and a null address returns Failed before anything
// is built.
FrameRecord PlayImageGroupPayload(const std::array<int, 10>& p) {
    // Going through unsigned keeps negative values well defined: -1 becomes 0xFF, while 256 wraps
    // to 0.
    const auto lowByte = [](int value) { return static_cast<std::uint32_t>(value) & 0xFF; };
    FrameRecord payload;
    payload.byte(lowByte(p[1]));
    payload.byte(~lowByte(p[1]));
    // Inverted flag on the low byte alone: p9 = 0 sends 1, p9 = 3 sends 0, and p9 = 256 also sends
    // 1.
    payload.byte(lowByte(p[8]) == 0 ? 1 : 0);
    // Two binary halves: "0101" high when playing by list with p10 set, low for p1 = 1.
    payload.byte(p[0] == 0 && lowByte(p[9]) != 0 ? 0x50 : p[0] == 1 ? 0x05 : 0x00);
    payload.byte(0);
    payload.byte(lowByte(p[2]));
    payload.le16(static_cast<std::uint32_t>(p[3]));
    payload.le16(static_cast<std::uint32_t>(p[4]));
    payload.byte(lowByte(p[5]));
    payload.byte(lowByte(p[6]));
    payload.byte(lowByte(p[7]));
    return payload;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL PlayImageGroup_Net(const char* ip, int mode, int p1, int p2, int p3, int p4, int p5, int p6,
                                            int p7, int p8, int p9, int p10) {
    return Guarded(SendResult::Failed, [&] {
        if (ip == nullptr) return SendResult::Failed;
        return SendCommandNet(kRoutePlayImageGroup, ip, mode,
                              PlayImageGroupPayload({p1, p2, p3, p4, p5, p6, p7, p8, p9, p10}));
    });
}

TAVEX_API int TAVEX_CALL PlayImageGroup_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int p1,
                                            int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9, int p10) {
    return Guarded(SendResult::Failed, [&] {
        if (rs485Address == nullptr) return SendResult::Failed;
        // The braces bundle the four line settings into one argument, in this order.
        return SendCommandCom(kRoutePlayImageGroup, {rs485Address, lineType, comPort, baudRate},
                              PlayImageGroupPayload({p1, p2, p3, p4, p5, p6, p7, p8, p9, p10}));
    });
}
