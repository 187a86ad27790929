// SPDX-License-Identifier: Apache-2.0
#include "cardsim/decode/decoder.h"

#include "cardsim/decode/decoders.h"
#include "cardsim/decode/gbk_text.h"

namespace cardsim {

void PutText(Json& fields, const char* key, std::span<const std::uint8_t> bytes) {
    fields[key] = GbkToUtf8(bytes.data(), bytes.size());
    // Empty bytes count as plain and get no hex copy.
    bool plain = true;
    for (std::uint8_t b : bytes) plain = plain && b >= 0x20 && b < 0x7F;
    if (!plain) fields[std::string(key) + "_gbk"] = Hex(bytes.data(), bytes.size());
}

std::string TextOf(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare as negative and get escaped.
    for (unsigned char c : GbkToUtf8(bytes.data(), bytes.size())) {
        if (c < 0x20) {
            out += "\\x";
            out += Hex(&c, 1);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The errors list, not the checks object, decides whether the frame is accepted.
void Check(Decoded& d, const char* name, bool held, const std::string& failure) {
    d.checks[name] = held ? "ok" : "failed";
    if (!held) d.errors.push_back(failure);
}

Decoded DecodeFrame(FrameForm form, std::span<const std::uint8_t> frame, const DecodeOptions& options) {
    Decoded d;
    d.form = form;
    try {
        switch (form) {
        case FrameForm::Standard: DecodeStandardFrame(frame, d); break;
        case FrameForm::Rs485: DecodeRs485Frame(frame, options, d); break;
        case FrameForm::Rs485Voice: DecodeRs485VoiceFrame(frame, options, d); break;
        case FrameForm::BarContent: DecodeBarContentFrame(frame, d); break;
        case FrameForm::BarSettings: DecodeBarSettingsFrame(frame, d); break;
        }
    } catch (const std::exception& e) {
        d.errors.push_back(e.what());
    }
    if (!d.ok()) {
        // A card drops a frame it cannot trust: no answer, nothing changes.
        d.effects.clear();
        d.reply.kind = ReplyShape::Kind::None;
        if (d.summary.empty()) d.summary = d.name.empty() ? "unreadable frame" : d.name;
    }
    return d;
}

}  // namespace cardsim
