// SPDX-License-Identifier: Apache-2.0
// What a card makes of one frame: the shared frame reader says what the frame is; the
// card adds whether it is meant for this card, how it answers, and what it changes. The
// virtual card and the demo window's panel preview read frames with it alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framereader/command_table.h"
#include "framereader/frame_reading.h"
#include "framereader/frame_splitter.h"
#include "framereader/json.h"

namespace cardpanel {

// The card speaks the reader's vocabulary.
using framereader::FormName;
using framereader::FrameForm;
using framereader::FrameSplitter;
using framereader::Hex;
using framereader::HexByte;
using framereader::Json;
using framereader::Member;
using framereader::SplitItem;
namespace commands = framereader::commands;
namespace replies = framereader::replies;
namespace rs485_codes = framereader::rs485_codes;
namespace bar_screen_codes = framereader::bar_screen_codes;
namespace content_kinds = framereader::content_kinds;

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
    std::uint8_t formByte = 0;                     // Short: what the request carried at byte 4/5
    std::uint8_t address = 0;                      // VoiceShort
    bool acceptWithO = false;                      // accepted as "O" rather than "1" (voice)
};

struct Decoded : framereader::FrameReading {
    ReplyShape reply;
    bool ignored = false;  // a bus frame for another card: no answer, no effect
    // The last fragment of an image group: the card answers once it holds them all.
    std::string completesImageGroup;  // its UID
    std::vector<std::function<void(CardState&)>> effects;
};

struct DecodeOptions {
    std::array<std::uint8_t, 8> ownAddress{0, 0, 0, 0, 0, 0, 0, 1};  // as an RS485 frame carries it
    bool anyAddress = false;                                         // answer RS485 frames whatever their address
};

// A frame the reader finds broken gets no answer and changes nothing: a card drops a
// frame it cannot trust.
Decoded DecodeFrame(FrameForm form, std::span<const std::uint8_t> frame, const DecodeOptions& options);

// What a frame the card takes changes: its effects on the state. A group that ends with
// fragments missing would show a picture the host never sent: the card refuses it (an
// error is added to the frame) and forgets what it had of it. Returns whether the frame
// was taken (read whole and meant for this card), before that refusal.
bool TakeFrame(Decoded& decoded, CardState& state);

}  // namespace cardpanel
