// SPDX-License-Identifier: Apache-2.0
#include "commands/date_time.h"

#include "commands/command_send.h"
#include "commands/content_record.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

// Builds the date-time display item and the clock check, and sends both over network or serial
// line. The item packs ten layout values into seven bytes and wraps them in a content record; the
// clock check formats the local time as text, plus a binary form for RS485. When no local time is
// available, the binary form uses this moment, which comes out as seven 01 bytes.
constexpr platform::LocalTime kFallbackMoment{2001, 1, 1, 1, 1, 1, 1};

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

std::array<std::uint8_t, 7> PackDateTimeLayout(const DateTimeLayout& d) {
    // The array counts from 0, so d[7] is d8. Its lowest bit becomes the top bit of two bytes: d8
    // = 1, d9 = 5, d10 = 3 give 85 83.
    const std::uint8_t d8 = static_cast<std::uint8_t>((d[7] & 1) << 7);
    // The order differs from the host's: d6 to d10 come first, then d1 to d4 in pairs (d1 = 2, d2
    // = 3 give 23), and d5 last.
    return {
        Low(d[5]),
        Low(d[6]),
        static_cast<std::uint8_t>(d8 | (d[8] & 0x7F)),
        static_cast<std::uint8_t>(d8 | (d[9] & 0x7F)),
        static_cast<std::uint8_t>((d[0] & 0x0F) << 4 | (d[1] & 0x0F)),
        static_cast<std::uint8_t>((d[2] & 0x0F) << 4 | (d[3] & 0x0F)),
        static_cast<std::uint8_t>(d[4] & 0x0F),
    };
}

std::optional<FrameRecord> EncodeDateTimeItem(int uid, int colourMode, const DateTimeLayout& d, int head3, int rawByte,
                                              int sequenceNo, bool lastFlag) {
    // The record only views this array, so it has to stay alive until EncodeContentRecord has
    // copied the bytes.
    const auto block = PackDateTimeLayout(d);
    return EncodeContentRecord({
        .data = block,
        .kind = kKindDateTime,
        .uid = uid,
        .colourMode = colourMode,
        .head3 = head3,
        .optionDigit = 1,
        .switchFlag = 0,
        .rawByte = rawByte,
        .sequenceNo = sequenceNo,
        .variant = 1,
        .lastFlag = lastFlag,
    });
}

std::array<std::uint8_t, 7> BinaryClock(const std::optional<platform::LocalTime>& time) {
    const platform::LocalTime& t = time ? *time : kFallbackMoment;
    // The year is reduced to fit one byte: 2024 travels as 24.
    return {Low(t.year % 2000), Low(t.month), Low(t.day), Low(t.weekday), Low(t.hour), Low(t.minute), Low(t.second)};
}

// A missing time is handed on to FormatClockText, so the text form does not use the fallback
// moment above.
FrameRecord TimeCheckPayload(const std::optional<platform::LocalTime>& time) {
    FrameRecord payload;
    payload.append("1#");
    payload.append(FormatClockText(ClockForm::Long, time));
    payload.append("#");
    return payload;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendDateTime_Net(const char* ip, int netMode, int uid, int colourMode, int d1, int d2, int d3,
                                          int d4, int d5, int d6, int d7, int d8, int d9, int d10, int head3,
                                          int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (ip == nullptr) return SendResult::Failed;
        // The item travels alone, so it has sequence number 1 and is flagged as last, which
        // appends "-1,".
        return SendCommandNet(
            kRouteDateTime, ip, netMode,
            EncodeDateTimeItem(uid, colourMode, {d1, d2, d3, d4, d5, d6, d7, d8, d9, d10}, head3, rawByte, 1, true));
    });
}

TAVEX_API int TAVEX_CALL SendDateTime_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int uid,
                                          int colourMode, int d1, int d2, int d3, int d4, int d5, int d6, int d7,
                                          int d8, int d9, int d10, int head3, int rawByte) {
    return Guarded(SendResult::Failed, [&] {
        if (rs485Address == nullptr) return SendResult::Failed;
        return SendCommandCom(
            kRouteDateTime, {rs485Address, lineType, comPort, baudRate},
            EncodeDateTimeItem(uid, colourMode, {d1, d2, d3, d4, d5, d6, d7, d8, d9, d10}, head3, rawByte, 1, true));
    });
}

TAVEX_API int TAVEX_CALL TimeCheck_Net(const char* ip, int netMode) {
    return Guarded(SendResult::Failed, [&] {
        if (ip == nullptr) return SendResult::Failed;
        return SendCommandNet(kRouteTimeCheck, ip, netMode, TimeCheckPayload(platform::local_time_now()));
    });
}

// RS485 cards take the clock as seven binary bytes instead of the clock text.
TAVEX_API int TAVEX_CALL TimeCheck_Com(const char* rs485Address, int lineType, int comPort, int baudRate) {
    return Guarded(SendResult::Failed, [&] {
        if (rs485Address == nullptr) return SendResult::Failed;
        // Read once so that the text and the binary clock describe the same moment; two readings
        // could fall on either side of a second.
        const auto now = platform::local_time_now();
        const auto clock = BinaryClock(now);
        // The clock text is the standard payload and the seven bytes are the RS485 body;
        // SerialFrame gets both along with the line type.
        return SendCommandCom(kRouteTimeCheck, {rs485Address, lineType, comPort, baudRate}, TimeCheckPayload(now),
                              RecordOf(clock.data(), clock.size()));
    });
}
