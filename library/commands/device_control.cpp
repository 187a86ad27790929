// SPDX-License-Identifier: Apache-2.0
#include "commands/device_control.h"

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

// Builds the payloads for play, page, relay and brightness commands and sends them over network or
// serial line. Values are written as a byte and its inverse, so 5 becomes 05 FA. Each export picks
// a route and a payload, and two shared helpers do the null check and the sending. Out-of-range
// relay values are not refused: they turn into a payload that changes nothing and is still sent.
void ValueAndComplement(FrameRecord& payload, int value) {
    payload.byte(static_cast<std::uint32_t>(value));
    payload.byte(~static_cast<std::uint32_t>(value));
}

// Its inverse is 00, which gives the FF 00 pair of a relay left alone.
constexpr std::uint8_t kRelayUnchanged = 0xFF;

}  // namespace

FrameRecord ShowPagePayload(int page) {
    FrameRecord payload;
    ValueAndComplement(payload, page);
    return payload;
}

FrameRecord RelayPayload(int relayNo, std::uint8_t value) {
    FrameRecord payload;
    // All eight relays are written each time, so the payload is always 16 bytes. Relay 3 with FC
    // puts FC 03 at offsets 4 and 5.
    for (int relay = 1; relay <= 8; ++relay) ValueAndComplement(payload, relay == relayNo ? value : kRelayUnchanged);
    return payload;
}

std::uint8_t RelaySwitchValue(int state) {
    if (state == 1) return 0xFC;
    if (state == 2) return 0xFD;
    return kRelayUnchanged;
}

std::uint8_t RelayDelayValue(int delay) {
    // Adding AF maps 1 to B0 and 16 to BF; 0 or 17 gives the unchanged value.
    return (delay >= 1 && delay <= 16) ? static_cast<std::uint8_t>(0xAF + delay) : kRelayUnchanged;
}

// Neither value is range-checked here: option 1 with level 8 gives 01 FE 08 F7.
FrameRecord BrightnessPayload(int option, int level) {
    FrameRecord payload;
    ValueAndComplement(payload, option);
    ValueAndComplement(payload, level);
    return payload;
}

}  // namespace tavex

using namespace tavex;

namespace {

// The payload is always present here, so SendCommandNet can fail only on framing or transport, not
// on a missing payload.
int Net(const CommandRoute& route, const char* ip, int netMode, const FrameRecord& payload) {
    return Guarded(SendResult::Failed, [&] {
        if (ip == nullptr) return SendResult::Failed;
        return SendCommandNet(route, ip, netMode, payload);
    });
}

int Com(const CommandRoute& route, const char* rs485Address, int lineType, int comPort, int baudRate,
        const FrameRecord& payload) {
    return Guarded(SendResult::Failed, [&] {
        // Has to precede the ComLine, whose address is a string_view and cannot be made from null.
        if (rs485Address == nullptr) return SendResult::Failed;
        return SendCommandCom(route, {rs485Address, lineType, comPort, baudRate}, payload);
    });
}

}  // namespace

// The route alone carries the command. An empty record is still a present payload, so it is not
// refused as missing.
TAVEX_API int TAVEX_CALL StartPlay_Net(const char* ip, int netMode) {
    return Net(kRouteStartPlay, ip, netMode, FrameRecord{});
}

TAVEX_API int TAVEX_CALL StartPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate) {
    return Com(kRouteStartPlay, rs485Address, lineType, comPort, baudRate, FrameRecord{});
}

TAVEX_API int TAVEX_CALL StopPlay_Net(const char* ip, int netMode) {
    return Net(kRouteStopPlay, ip, netMode, FrameRecord{});
}

TAVEX_API int TAVEX_CALL StopPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate) {
    return Com(kRouteStopPlay, rs485Address, lineType, comPort, baudRate, FrameRecord{});
}

TAVEX_API int TAVEX_CALL PlayShowPage_Net(const char* ip, int netMode, int page) {
    return Net(kRoutePlayShowPage, ip, netMode, ShowPagePayload(page));
}

TAVEX_API int TAVEX_CALL PlayShowPage_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int page) {
    return Com(kRoutePlayShowPage, rs485Address, lineType, comPort, baudRate, ShowPagePayload(page));
}

TAVEX_API int TAVEX_CALL RelaySwitch_Net(const char* ip, int netMode, int relayNo, int state) {
    return Net(kRouteRelay, ip, netMode, RelayPayload(relayNo, RelaySwitchValue(state)));
}

TAVEX_API int TAVEX_CALL RelaySwitch_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int relayNo,
                                         int state) {
    return Com(kRouteRelay, rs485Address, lineType, comPort, baudRate, RelayPayload(relayNo, RelaySwitchValue(state)));
}

// Shares the route with the relay switch; only the value byte tells the two apart, B0 to BF for a
// delay against FC or FD for a switch.
TAVEX_API int TAVEX_CALL RelayDelay_Net(const char* ip, int netMode, int relayNo, int delay) {
    return Net(kRouteRelay, ip, netMode, RelayPayload(relayNo, RelayDelayValue(delay)));
}

TAVEX_API int TAVEX_CALL RelayDelay_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int relayNo,
                                        int delay) {
    return Com(kRouteRelay, rs485Address, lineType, comPort, baudRate, RelayPayload(relayNo, RelayDelayValue(delay)));
}

TAVEX_API int TAVEX_CALL SetBright_Net(const char* ip, int netMode, int option, int level) {
    return Net(kRouteBrightness, ip, netMode, BrightnessPayload(option, level));
}

TAVEX_API int TAVEX_CALL SetBright_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int option,
                                       int level) {
    return Com(kRouteBrightness, rs485Address, lineType, comPort, baudRate, BrightnessPayload(option, level));
}
