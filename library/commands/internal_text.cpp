// Internal text: text the card draws with its own font, one ContentRecord of kind '7'
// per item, singly or as a batch travelling in one frame.
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/batch_buffer.h"
#include "commands/command_send.h"
#include "commands/content_record.h"
#include "core/export_guard.h"
#include "protocol/rs485_frame.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "tavex.h"

using namespace tavex;

namespace {

constexpr std::uint8_t kCommandContent = 0x31;
constexpr std::uint8_t kRs485InternalText = 0x54;

struct DisplayValues {
    int width, height, uid, colourMode;
    int head1, head2, head3;
    int extra1, extra2, extra3;
    int optionDigit, switchFlag, rawByte;
};

std::optional<FrameRecord> EncodeTextItem(const char* text, const DisplayValues& v, bool last) {
    return EncodeContentRecord({
        .data = BytesOf(text),
        .kind = kKindInternalText,
        .width = v.width,
        .height = v.height,
        .uid = v.uid,
        .colourMode = v.colourMode,
        .head1 = v.head1,
        .head2 = v.head2,
        .head3 = v.head3,
        .extra1 = v.extra1,
        .extra2 = v.extra2,
        .extra3 = v.extra3,
        .optionDigit = v.optionDigit,
        .switchFlag = v.switchFlag,
        .rawByte = v.rawByte,
        .sequenceNo = 1,
        .variant = 0,
        .lastFlag = last,
    });
}

int SendNet(const char* ip, int netMode, const std::optional<FrameRecord>& payload) {
    if (!payload) return SendResult::Failed;
    return SendPayloadNet(ip, netMode, *payload, kCommandContent);
}

// On RS485 the whole standard frame rides in the CRC form of the addressed frame.
int SendCom(const char* rs485Address, int lineType, int comPort, int baudRate,
            const std::optional<FrameRecord>& payload) {
    if (!payload) return SendResult::Failed;
    auto frame = BuildFrame(*payload, kCommandContent, 0);
    if (frame && lineType == kLineTypeRs485) {
        frame = BuildRs485Frame(*frame, kRs485InternalText, rs485Address, 1, 1, true);
    }
    return SendFrameCom(comPort, baudRate, frame);
}

}  // namespace

TAVEX_API int TAVEX_CALL SendInternalText_Net(const char* text, const char* ip, int netMode, int width,
                                              int height, int uid, int colourMode, int head1, int head2,
                                              int head3, int extra1, int extra2, int extra3, int optionDigit,
                                              int switchFlag, int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        const DisplayValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                              extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return SendNet(ip, netMode, EncodeTextItem(text, v, false));
    });
}

TAVEX_API int TAVEX_CALL SendInternalText_Net_Custom(const char* text, const char* ip, int netMode, int width,
                                                     int height, int uid, int colourMode, int head1, int head2,
                                                     int head3, int extra1, int extra2, int extra3,
                                                     int optionDigit, int switchValue) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        const DisplayValues v{width,  height, uid,    colourMode,  head1, head2, head3, extra1,
                              extra2, extra3, optionDigit, switchValue == 1 ? 1 : 0, 0};
        return SendNet(ip, netMode, EncodeTextItem(text, v, false));
    });
}

TAVEX_API int TAVEX_CALL SendInternalText_Com(const char* text, const char* rs485Address, int lineType,
                                              int comPort, int baudRate, int width, int height, int uid,
                                              int colourMode, int head1, int head2, int head3, int extra1,
                                              int extra2, int extra3, int optionDigit, int switchFlag,
                                              int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        const DisplayValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                              extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return SendCom(rs485Address, lineType, comPort, baudRate, EncodeTextItem(text, v, false));
    });
}

TAVEX_API int TAVEX_CALL SendMulInternalText_Net(const char* text, const char* ip, int netMode, int width,
                                                 int height, int uid, int colourMode, int head1, int head2,
                                                 int head3, int extra1, int extra2, int extra3, int optionDigit,
                                                 int switchFlag, int rawByte, int index, int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        const DisplayValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                              extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return BatchCall(
            index, total, [&](bool last) { return EncodeTextItem(text, v, last); },
            [&](const FrameRecord& batch) { return SendNet(ip, netMode, batch); });
    });
}

TAVEX_API int TAVEX_CALL SendMulInternalText_Com(const char* text, const char* rs485Address, int lineType,
                                                 int comPort, int baudRate, int width, int height, int uid,
                                                 int colourMode, int head1, int head2, int head3, int extra1,
                                                 int extra2, int extra3, int optionDigit, int switchFlag,
                                                 int rawByte, int index, int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        const DisplayValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                              extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return BatchCall(
            index, total, [&](bool last) { return EncodeTextItem(text, v, last); },
            [&](const FrameRecord& batch) { return SendCom(rs485Address, lineType, comPort, baudRate, batch); });
    });
}
