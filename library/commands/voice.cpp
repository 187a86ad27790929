// SPDX-License-Identifier: Apache-2.0
#include "commands/voice.h"

#include <cstdint>

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {

// Each tag is left out when its value is out of range, so no argument makes this fail. Volume 5,
// prefix 2, tag 1 and the text "Hi" give "[v5]sound201 [m3] Hi".
std::string SpeechText(std::string_view text, int volume, int soundPrefix, int voiceTag) {
    std::string speech;
    // Zero is a real volume and gives "[v0]"; a negative one leaves the tag out. There is no upper
    // bound here.
    if (volume >= 0) speech += "[v" + std::to_string(volume) + "]";
    if (soundPrefix >= 1 && soundPrefix <= 3) speech += "sound" + std::to_string(soundPrefix) + "01 ";
    if (voiceTag == 1) speech += "[m3] ";
    if (voiceTag == 2) speech += "[m51] ";
    speech += text;
    return speech;
}

// For the speech text "Hi" the bytes are FD, a length of 4, 01 00, 48 69, then 00 00 if the tail
// is wanted.
std::optional<FrameRecord> EncodeVoicePayload(std::string_view text, bool withTail, int volume, int soundPrefix,
                                              int voiceTag) {
    const std::string speech = SpeechText(text, volume, soundPrefix, voiceTag);
    // The tags count towards the limit as well as the caller's text: together they may take 65533
    // bytes.
    if (speech.size() + 2 > 0xFFFF) return std::nullopt;
    FrameRecord payload;
    payload.byte(0xFD);
    payload.be16(static_cast<std::uint32_t>(speech.size() + 2));
    payload.byte(0x01);
    payload.byte(0x00);
    payload.append(speech);
    // The length field does not count these two zeros, so it holds the same value with and without
    // the tail.
    if (withTail) {
        payload.byte(0x00);
        payload.byte(0x00);
    }
    // A speech text that passes the 16-bit test may still be too long for one record, so the
    // record is asked once, after the last write.
    if (!payload.ok()) return std::nullopt;
    return payload;
}

}  // namespace tavex

using namespace tavex;

namespace {

int PlayNet(const char* text, const char* ip, const char* rs485Address, int netMode, int forwardPort, int volume,
            int soundPrefix, int voiceTag) {
    return Guarded(SendResult::Failed, [&] {
        if (text == nullptr || ip == nullptr || rs485Address == nullptr) return SendResult::Failed;
        // The cast keeps the low byte of forwardPort: 257 becomes 1.
        return SendCommandNet(WithSubCommand(kRouteVoice, static_cast<std::uint8_t>(forwardPort)), ip, netMode,
                              EncodeVoicePayload(text, true, volume, soundPrefix, voiceTag));
    });
}

// The short RS485 voice frame carries the payload without its trailing 00 00.
int PlayCom(const char* text, const char* rs485Address, int lineType, int comPort, int baudRate, int volume,
            int soundPrefix, int voiceTag) {
    return Guarded(SendResult::Failed, [&] {
        // Must come before the encoding, since a null text cannot be turned into a string_view.
        if (text == nullptr || rs485Address == nullptr) return SendResult::Failed;
        // Both forms, with and without the tail, are built on each call and handed over together;
        // the choice between them is not made here.
        return SendCommandCom(kRouteVoice, {rs485Address, lineType, comPort, baudRate},
                              EncodeVoicePayload(text, true, volume, soundPrefix, voiceTag),
                              EncodeVoicePayload(text, false, volume, soundPrefix, voiceTag));
    });
}

}  // namespace

TAVEX_API int TAVEX_CALL PlayVoice_Net(const char* text, const char* ip, const char* rs485Address, int netMode,
                                       int forwardPort) {
    // The three -1 values switch off every optional tag, so the speech text is exactly the
    // caller's text.
    return PlayNet(text, ip, rs485Address, netMode, forwardPort, -1, -1, -1);
}

TAVEX_API int TAVEX_CALL PlayVoice2_Net(const char* text, const char* ip, const char* rs485Address, int netMode,
                                        int forwardPort, int volume, int soundPrefix, int voiceTag) {
    return PlayNet(text, ip, rs485Address, netMode, forwardPort, volume, soundPrefix, voiceTag);
}

TAVEX_API int TAVEX_CALL PlayVoice_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                       int baudRate) {
    return PlayCom(text, rs485Address, lineType, comPort, baudRate, -1, -1, -1);
}

// A volume, prefix or tag outside its range drops that tag silently; the call itself goes on.
TAVEX_API int TAVEX_CALL PlayVoice2_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                        int baudRate, int volume, int soundPrefix, int voiceTag) {
    return PlayCom(text, rs485Address, lineType, comPort, baudRate, volume, soundPrefix, voiceTag);
}
