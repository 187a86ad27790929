// SPDX-License-Identifier: Apache-2.0
#include "commands/internal_text.h"

#include "commands/batch_buffer.h"
#include "commands/command_send.h"
#include "commands/content_record.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

// Encodes text that the card draws itself and sends it over network or serial line, singly or in a
// batch. The exports gather their display arguments into one InternalTextValues, which this
// function copies field by field into a kind '7' content record. Single sends leave out the
// last-item marker, while batch sends let BatchCall decide which item gets it. An item that cannot
// be encoded comes back empty, and the single sends report that as Failed.
std::optional<FrameRecord> EncodeInternalTextItem(std::string_view text, const InternalTextValues& v, bool last) {
    // The text is only viewed, not copied, until the record is written. The mark and the part
    // numbers are not set and keep their defaults, which describe an unfragmented item.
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

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendInternalText_Net(const char* text, const char* ip, int netMode, int width, int height,
                                              int uid, int colourMode, int head1, int head2, int head3, int extra1,
                                              int extra2, int extra3, int optionDigit, int switchFlag, int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        // Filled by position, and every field is an int, so a swapped pair would still compile;
        // the order must match the struct's.
        const InternalTextValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                                   extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        // False leaves out the closing "-1,", unlike the date-time exports, which flag their
        // single item as last.
        return SendCommandNet(kRouteInternalText, ip, netMode, EncodeInternalTextItem(text, v, false));
    });
}

// Differs from SendInternalText_Net in two ways: rawByte is fixed at 0, and the switch is on only
// for exactly 1. A value of 2 therefore gives digit '2' here, but '1' in the other export, where
// any non-zero low byte counts as on.
TAVEX_API int TAVEX_CALL SendInternalText_Net_Custom(const char* text, const char* ip, int netMode, int width,
                                                     int height, int uid, int colourMode, int head1, int head2,
                                                     int head3, int extra1, int extra2, int extra3, int optionDigit,
                                                     int switchValue) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        const InternalTextValues v{width, height, uid,    colourMode, head1,       head2,
                                   head3, extra1, extra2, extra3,     optionDigit, switchValue == 1 ? 1 : 0,
                                   0};
        return SendCommandNet(kRouteInternalText, ip, netMode, EncodeInternalTextItem(text, v, false));
    });
}

TAVEX_API int TAVEX_CALL SendInternalText_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                              int baudRate, int width, int height, int uid, int colourMode, int head1,
                                              int head2, int head3, int extra1, int extra2, int extra3, int optionDigit,
                                              int switchFlag, int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        // The record is the same as for the network; only the framing depends on the line.
        const InternalTextValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                                   extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return SendCommandCom(kRouteInternalText, {rs485Address, lineType, comPort, baudRate},
                              EncodeInternalTextItem(text, v, false));
    });
}

TAVEX_API int TAVEX_CALL SendMulInternalText_Net(const char* text, const char* ip, int netMode, int width, int height,
                                                 int uid, int colourMode, int head1, int head2, int head3, int extra1,
                                                 int extra2, int extra3, int optionDigit, int switchFlag, int rawByte,
                                                 int index, int total) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr) return SendResult::Failed;
        const InternalTextValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                                   extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        // BatchCall passes true for the item that closes the batch, and only that one gets "-1,"
        // at its end. The second callback receives the joined record and sends it as one payload,
        // so the whole batch has to fit one frame; if it does not, StandardFrame gives nothing and
        // the result is Failed.
        return BatchCall(
            index, total, [&](bool last) { return EncodeInternalTextItem(text, v, last); },
            [&](const FrameRecord& batch) { return SendCommandNet(kRouteInternalText, ip, netMode, batch); });
    });
}

TAVEX_API int TAVEX_CALL SendMulInternalText_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                                 int baudRate, int width, int height, int uid, int colourMode,
                                                 int head1, int head2, int head3, int extra1, int extra2, int extra3,
                                                 int optionDigit, int switchFlag, int rawByte, int index, int total) {
    // The null check comes before BatchCall, so a call with a null pointer returns Failed without
    // touching the batch.
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        const InternalTextValues v{width,  height, uid,    colourMode,  head1,      head2,  head3,
                                   extra1, extra2, extra3, optionDigit, switchFlag, rawByte};
        return BatchCall(
            index, total, [&](bool last) { return EncodeInternalTextItem(text, v, last); },
            [&](const FrameRecord& batch) {
                // Uses the serial arguments of the call that runs this callback; those given with
                // other items of the batch play no part in the sending.
                return SendCommandCom(kRouteInternalText, {rs485Address, lineType, comPort, baudRate}, batch);
            });
    });
}
