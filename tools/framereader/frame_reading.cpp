// SPDX-License-Identifier: Apache-2.0
#include "framereader/frame_reading.h"

#include "framereader/gbk_text.h"
#include "framereader/payload_reader.h"

namespace framereader {

void PutText(Json& fields, const char* key, std::span<const std::uint8_t> bytes) {
    fields[key] = GbkToUtf8(bytes.data(), bytes.size());
    bool plain = true;
    for (std::uint8_t b : bytes) plain = plain && b >= 0x20 && b < 0x7F;
    if (!plain) fields[std::string(key) + "_gbk"] = Hex(bytes.data(), bytes.size());
}

std::string TextOf(std::span<const std::uint8_t> bytes) {
    std::string out;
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

void Check(FrameReading& d, const char* name, bool held, const std::string& failure) {
    d.checks[name] = held ? "ok" : "failed";
    if (!held) d.errors.push_back(failure);
}

std::string Rs485AddressText(std::span<const std::uint8_t, 8> a) {
    bool leadingZeros = true;
    for (std::size_t i = 0; i < 7; ++i) leadingZeros = leadingZeros && a[i] == 0;
    if (leadingZeros) return std::to_string(a[7]);
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i) text += '_';
        text += std::to_string(a[i]);
    }
    return text;
}

FrameReading ReadFrame(FrameForm form, std::span<const std::uint8_t> frame) {
    FrameReading d;
    d.form = form;
    try {
        switch (form) {
            case FrameForm::Standard:
                ReadStandardFrame(frame, d);
                break;
            case FrameForm::Rs485:
                ReadRs485Frame(frame, d);
                break;
            case FrameForm::Rs485Voice:
                ReadRs485VoiceFrame(frame, d);
                break;
            case FrameForm::BarContent:
                ReadBarContentFrame(frame, d);
                break;
            case FrameForm::BarSettings:
                ReadBarSettingsFrame(frame, d);
                break;
        }
    } catch (const std::exception& e) {
        d.errors.push_back(e.what());
    }
    if (!d.ok() && d.summary.empty()) d.summary = d.name.empty() ? "unreadable frame" : d.name;
    return d;
}

}  // namespace framereader
