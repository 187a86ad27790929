// SPDX-License-Identifier: Apache-2.0
#include "commands/collected_data.h"

#include <cstdint>

#include "commands/batch_buffer.h"
#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

// Encodes a short text value with its type number and sends it, over the network or a serial line,
// alone or as one item of a batch. The single exports pass the encoder's optional straight to the
// send call, which turns a missing record into Failed. The batch exports instead give BatchCall
// two callbacks, one that encodes this item and one that sends the collected record as a single
// frame.
std::optional<FrameRecord> EncodeCollectedValue(std::string_view text, int typeNo, int extra1, int extra2, int extra3) {
    // 255 bytes still fit as FF; 256 would need a ninth bit and the card would read a wrong
    // length.
    if (text.size() > 0xFF) return std::nullopt;
    const auto e1 = static_cast<std::uint32_t>(extra1);
    FrameRecord payload;
    payload.byte(static_cast<std::uint32_t>(typeNo));
    payload.byte(0x00);
    // The same value fills both halves of the byte: extra1 = 3 gives 33.
    payload.byte(e1 << 4 | e1);
    // extra2 = 1 and extra3 = 2 give 12. Nothing is masked, so extra3 above 15 also changes the
    // upper half.
    payload.byte(static_cast<std::uint32_t>(extra2) << 4 | static_cast<std::uint32_t>(extra3));
    payload.byte(static_cast<std::uint32_t>(text.size()));
    payload.append(text);
    return payload;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo, int extra1,
                                                int extra2, int extra3) {
    return Guarded(SendResult::Failed, [&] {
        // Must come before encoding, because turning a null pointer into a string_view is
        // undefined.
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        return SendCommandNet(kRouteCollectedData, ip, netMode,
                              EncodeCollectedValue(text, typeNo, extra1, extra2, extra3));
    });
}

TAVEX_API int TAVEX_CALL SendCollectionData_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                                int baudRate, int typeNo, int extra1, int extra2, int extra3) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        return SendCommandCom(kRouteCollectedData, {rs485Address, lineType, comPort, baudRate},
                              EncodeCollectedValue(text, typeNo, extra1, extra2, extra3));
    });
}

TAVEX_API int TAVEX_CALL SendMulCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo,
                                                   int /*spare*/, int extra1, int extra2, int extra3, int index,
                                                   int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        // The last-item flag is ignored: this record has no end marker, so each item is encoded
        // alike wherever it stands in the batch.
        return BatchCall(
            index, total, [&](bool) { return EncodeCollectedValue(text, typeNo, extra1, extra2, extra3); },
            [&](const FrameRecord& batch) { return SendCommandNet(kRouteCollectedData, ip, netMode, batch); });
    });
}

TAVEX_API int TAVEX_CALL SendMulCollectionData_Com(const char* text, const char* rs485Address, int lineType,
                                                   int comPort, int baudRate, int typeNo, int /*spare*/, int extra1,
                                                   int extra2, int extra3, int index, int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        const ComLine line{rs485Address, lineType, comPort, baudRate};
        return BatchCall(
            index, total, [&](bool) { return EncodeCollectedValue(text, typeNo, extra1, extra2, extra3); },
            [&](const FrameRecord& batch) { return SendCommandCom(kRouteCollectedData, line, batch); });
    });
}
