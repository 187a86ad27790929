// Play and device control: start/stop playing, show page, relays, brightness.
// Every value byte travels followed by its complement.
#include <cstdint>

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/rs485_frame.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "tavex.h"

using namespace tavex;

namespace {

constexpr std::uint8_t kStartPlay = 0x51;
constexpr std::uint8_t kStopPlay = 0x52;
constexpr std::uint8_t kPlayShowPage = 0x66;
constexpr std::uint8_t kRelay = 0x61;
constexpr std::uint8_t kBrightness = 0x76;
constexpr std::uint8_t kRs485PlayShowPage = 0x36;
constexpr std::uint8_t kRs485Relay = 0x32;

void ValueAndComplement(FrameRecord& payload, int value) {
    payload.byte(static_cast<std::uint32_t>(value));
    payload.byte(~static_cast<std::uint32_t>(value));
}

FrameRecord NoPayload() { return {}; }

FrameRecord ShowPagePayload(int page) {
    FrameRecord payload;
    ValueAndComplement(payload, page);
    return payload;
}

// Eight (value, complement) pairs, all FF 00 but the addressed relay's. A relay number
// outside 1..8 leaves all eight at FF 00.
FrameRecord RelayPayload(int relayNo, std::uint8_t value) {
    FrameRecord payload;
    for (int relay = 1; relay <= 8; ++relay) ValueAndComplement(payload, relay == relayNo ? value : 0xFF);
    return payload;
}

std::uint8_t RelaySwitchValue(int state) {
    if (state == 1) return 0xFC;
    if (state == 2) return 0xFD;
    return 0xFF;
}

std::uint8_t RelayDelayValue(int delay) {
    return (delay >= 1 && delay <= 16) ? static_cast<std::uint8_t>(0xAF + delay) : 0xFF;
}

FrameRecord BrightnessPayload(int option, int level) {
    FrameRecord payload;
    ValueAndComplement(payload, option);
    ValueAndComplement(payload, level);
    return payload;
}

int SendNet(const char* ip, int netMode, const FrameRecord& payload, std::uint8_t command) {
    return Guarded(SendResult::Failed, [&] { return SendPayloadNet(ip, netMode, payload, command); });
}

// Commands without an RS485 form refuse RS485 lines without touching the port.
int SendComStandardOnly(const char* rs485Address, int lineType, int comPort, int baudRate,
                        const FrameRecord& payload, std::uint8_t command) {
    return Guarded(SendResult::Failed, [&] {
        if (rs485Address == nullptr || lineType == kLineTypeRs485) return SendResult::Failed;
        return SendFrameCom(comPort, baudRate, BuildFrame(payload, command, 0));
    });
}

// On RS485 the raw payload goes into the plain addressed frame, not the standard frame.
int SendComWithRs485(const char* rs485Address, int lineType, int comPort, int baudRate,
                     const FrameRecord& payload, std::uint8_t command, std::uint8_t rs485Code) {
    return Guarded(SendResult::Failed, [&] {
        if (rs485Address == nullptr) return SendResult::Failed;
        const auto frame = lineType == kLineTypeRs485
                               ? BuildRs485Frame(payload, rs485Code, rs485Address, 0, 0, false)
                               : BuildFrame(payload, command, 0);
        return SendFrameCom(comPort, baudRate, frame);
    });
}

}  // namespace

TAVEX_API int TAVEX_CALL StartPlay_Net(const char* ip, int netMode) {
    return SendNet(ip, netMode, NoPayload(), kStartPlay);
}

TAVEX_API int TAVEX_CALL StartPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate) {
    return SendComStandardOnly(rs485Address, lineType, comPort, baudRate, NoPayload(), kStartPlay);
}

TAVEX_API int TAVEX_CALL StopPlay_Net(const char* ip, int netMode) {
    return SendNet(ip, netMode, NoPayload(), kStopPlay);
}

TAVEX_API int TAVEX_CALL StopPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate) {
    return SendComStandardOnly(rs485Address, lineType, comPort, baudRate, NoPayload(), kStopPlay);
}

TAVEX_API int TAVEX_CALL PlayShowPage_Net(const char* ip, int netMode, int page) {
    return SendNet(ip, netMode, ShowPagePayload(page), kPlayShowPage);
}

TAVEX_API int TAVEX_CALL PlayShowPage_Com(const char* rs485Address, int lineType, int comPort, int baudRate,
                                          int page) {
    return SendComWithRs485(rs485Address, lineType, comPort, baudRate, ShowPagePayload(page), kPlayShowPage,
                            kRs485PlayShowPage);
}

TAVEX_API int TAVEX_CALL RelaySwitch_Net(const char* ip, int netMode, int relayNo, int state) {
    return SendNet(ip, netMode, RelayPayload(relayNo, RelaySwitchValue(state)), kRelay);
}

TAVEX_API int TAVEX_CALL RelaySwitch_Com(const char* rs485Address, int lineType, int comPort, int baudRate,
                                         int relayNo, int state) {
    return SendComWithRs485(rs485Address, lineType, comPort, baudRate,
                            RelayPayload(relayNo, RelaySwitchValue(state)), kRelay, kRs485Relay);
}

TAVEX_API int TAVEX_CALL RelayDelay_Net(const char* ip, int netMode, int relayNo, int delay) {
    return SendNet(ip, netMode, RelayPayload(relayNo, RelayDelayValue(delay)), kRelay);
}

TAVEX_API int TAVEX_CALL RelayDelay_Com(const char* rs485Address, int lineType, int comPort, int baudRate,
                                        int relayNo, int delay) {
    return SendComWithRs485(rs485Address, lineType, comPort, baudRate,
                            RelayPayload(relayNo, RelayDelayValue(delay)), kRelay, kRs485Relay);
}

TAVEX_API int TAVEX_CALL SetBright_Net(const char* ip, int netMode, int option, int level) {
    return SendNet(ip, netMode, BrightnessPayload(option, level), kBrightness);
}

TAVEX_API int TAVEX_CALL SetBright_Com(const char* rs485Address, int lineType, int comPort, int baudRate,
                                       int option, int level) {
    return SendComStandardOnly(rs485Address, lineType, comPort, baudRate, BrightnessPayload(option, level),
                               kBrightness);
}
