#include "commands/collected_data.h"

#include <cstdint>

#include "commands/batch_buffer.h"
#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/rs485_frame.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "tavex.h"

namespace tavex {

std::optional<FrameRecord> EncodeCollectedValue(std::string_view text, int typeNo, int extra1, int extra2,
                                                int extra3) {
    if (text.size() > 0xFF) return std::nullopt;
    const auto e1 = static_cast<std::uint32_t>(extra1);
    FrameRecord payload;
    payload.byte(static_cast<std::uint32_t>(typeNo));
    payload.byte(0x00);
    payload.byte(e1 << 4 | e1);
    payload.byte(static_cast<std::uint32_t>(extra2) << 4 | static_cast<std::uint32_t>(extra3));
    payload.byte(static_cast<std::uint32_t>(text.size()));
    payload.append(text);
    return payload;
}

}  // namespace tavex

using namespace tavex;

namespace {

constexpr std::uint8_t kCommandCollectedData = 0x65;
constexpr std::uint8_t kRs485CollectedData = 0x37;

int SendNet(const char* ip, int netMode, const std::optional<FrameRecord>& payload) {
    if (!payload) return SendResult::Failed;
    return SendPayloadNet(ip, netMode, *payload, kCommandCollectedData);
}

// On RS485 the plain addressed frame carries the raw values, not the standard frame.
int SendCom(const char* rs485Address, int lineType, int comPort, int baudRate,
            const std::optional<FrameRecord>& payload) {
    if (!payload) return SendResult::Failed;
    const auto frame = lineType == kLineTypeRs485
                           ? BuildRs485Frame(*payload, kRs485CollectedData, rs485Address, 0, 0, false)
                           : BuildFrame(*payload, kCommandCollectedData, 0);
    return SendFrameCom(comPort, baudRate, frame);
}

}  // namespace

TAVEX_API int TAVEX_CALL SendCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo,
                                                int extra1, int extra2, int extra3) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        return SendNet(ip, netMode, EncodeCollectedValue(text, typeNo, extra1, extra2, extra3));
    });
}

TAVEX_API int TAVEX_CALL SendCollectionData_Com(const char* text, const char* rs485Address, int lineType,
                                                int comPort, int baudRate, int typeNo, int extra1, int extra2,
                                                int extra3) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        return SendCom(rs485Address, lineType, comPort, baudRate,
                       EncodeCollectedValue(text, typeNo, extra1, extra2, extra3));
    });
}

TAVEX_API int TAVEX_CALL SendMulCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo,
                                                   int /*spare*/, int extra1, int extra2, int extra3, int index,
                                                   int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        return BatchCall(
            index, total, [&](bool) { return EncodeCollectedValue(text, typeNo, extra1, extra2, extra3); },
            [&](const FrameRecord& batch) { return SendNet(ip, netMode, batch); });
    });
}

TAVEX_API int TAVEX_CALL SendMulCollectionData_Com(const char* text, const char* rs485Address, int lineType,
                                                   int comPort, int baudRate, int typeNo, int /*spare*/,
                                                   int extra1, int extra2, int extra3, int index, int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        return BatchCall(
            index, total, [&](bool) { return EncodeCollectedValue(text, typeNo, extra1, extra2, extra3); },
            [&](const FrameRecord& batch) { return SendCom(rs485Address, lineType, comPort, baudRate, batch); });
    });
}
