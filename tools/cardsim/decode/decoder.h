// SPDX-License-Identifier: Apache-2.0
// Turns one frame into a readable event: what the command is, its fields (texts as
// UTF-8), which checks held, what it changes on the card and how the card answers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cardsim/command_table.h"
#include "cardsim/decode/frame_splitter.h"
#include "cardsim/json.h"
#include "protocol/rs485_frame.h"

namespace cardsim {

struct CardState;

// How the card answers a frame it accepted (the policy chooses the status).
struct ReplyShape {
    enum class Kind {
        None,        // nothing: a part of a longer transfer, or nothing to answer
        Standard,    // FE 5C 4B 89 ... with a reply command byte, status at 17
        Short,       // FE 97 00 06 <form> <code> <status> <xor>
        VoiceShort,  // FE <addr> 00 06 99 73 <status> <xor>
    };
    Kind kind = Kind::None;
    std::uint8_t command = replies::kAcknowledge;  // Standard: reply command; Short: the frame's code
    std::uint8_t formByte = 0;    // Short: what the request carried at byte 4/5
    std::uint8_t address = 0;     // VoiceShort
    bool acceptWithO = false;     // accepted as "O" rather than "1" (voice)
};

struct Decoded {
    FrameForm form = FrameForm::Standard;
    int command = -1;         // command byte, RS485 code, or -1
    std::string name;         // "start playing", "internal text", ...
    Json fields = Json::object();
    Json checks = Json::object();
    std::vector<std::string> errors;
    std::string summary;      // one readable line
    ReplyShape reply;
    bool ignored = false;     // a bus frame for another card: no answer, no effect
    std::vector<std::function<void(CardState&)>> effects;

    bool ok() const { return errors.empty(); }
};

struct DecodeOptions {
    tavex::Rs485Address ownAddress{0, 0, 0, 0, 0, 0, 0, 1};
    bool anyAddress = false;  // answer RS485 frames whatever their address
};

Decoded DecodeFrame(FrameForm form, std::span<const std::uint8_t> frame, const DecodeOptions& options);

}  // namespace cardsim
