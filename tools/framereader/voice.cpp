// SPDX-License-Identifier: Apache-2.0
// Voice (command 0x68, short RS485 voice frame): the speech text with its optional
// volume, prompt-sound and voice tags.
#include <cstdlib>

#include "framereader/payload_reader.h"

namespace framereader {
namespace {

// compare cuts the range at the end of the text, so a text shorter than the prefix simply does not
// match. It throws when at lies beyond the end; ReadVoice moves at only past characters it has
// matched or found.
bool StartsWith(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

// The standard frame passes withTrailer as true, the RS485 voice frame as false, its payload
// having no 00 00 at the end.
void ReadVoice(std::span<const std::uint8_t> payload, bool withTrailer, FrameReading& d) {
    Reader r(payload);
    d.name = "voice";
    Check(d, "voice", r.u8() == 0xFD, "voice payload does not start with fd");
    const unsigned length = r.be16();
    Check(d, "voice", r.u8() == 0x01 && r.u8() == 0x00, "voice payload bytes 3..4 are not 01 00");
    // The length counts the two bytes just read as well as the speech: 7 means 5 bytes of speech.
    // It is unsigned, so subtracting 2 from less would wrap to a huge count.
    if (length < 2) {
        d.errors.push_back("voice length field " + std::to_string(length) + " below 2");
        return;
    }
    const auto speech = r.take(length - 2);
    if (withTrailer) {
        const auto trailer = r.take(2);
        Check(d, "voice", trailer[0] == 0 && trailer[1] == 0, "voice payload does not end with 00 00");
    }
    Check(d, "payload", r.done(), "voice payload has " + std::to_string(r.left()) + " extra bytes");

    // Tags the speech module understands, in the order the library writes them.
    const std::string text(speech.begin(), speech.end());
    // Tags are taken in a fixed order, each optional. For "[v5]sound201 [m51] Hi" at goes 4, 13,
    // 19 and the text left is "Hi".
    std::size_t at = 0;
    if (StartsWith(text, 0, "[v")) {
        const std::size_t close = text.find(']');
        // Without a closing bracket no volume is set and the characters stay in the text.
        if (close != std::string::npos) {
            d.fields["volume"] = std::atoi(text.substr(2, close - 2).c_str());
            at = close + 1;
        }
    }
    for (int prefix = 1; prefix <= 3; ++prefix) {
        const std::string tag = "sound" + std::to_string(prefix) + "01 ";
        if (StartsWith(text, at, tag.c_str())) {
            d.fields["sound_prefix"] = prefix;
            at += tag.size();
            break;
        }
    }
    if (StartsWith(text, at, "[m3] ")) {
        d.fields["voice_tag"] = 1;
        at += 5;
    } else if (StartsWith(text, at, "[m51] ")) {
        d.fields["voice_tag"] = 2;
        at += 6;
    }
    // "text" is what remains behind the tags, "speech" the whole with them.
    PutText(d.fields, "text", speech.subspan(at));
    PutText(d.fields, "speech", speech);
    std::string tags;
    if (const Json* v = Member(d.fields, "volume")) tags += " volume " + std::to_string(v->get<int>());
    if (const Json* p = Member(d.fields, "sound_prefix")) tags += " sound " + std::to_string(p->get<int>());
    if (const Json* t = Member(d.fields, "voice_tag")) tags += " voice " + std::to_string(t->get<int>());
    // Each tag part starts with a space, so substr(1) drops the first one.
    d.summary = "voice \"" + TextOf(speech.subspan(at)) + "\"" + (tags.empty() ? "" : " (" + tags.substr(1) + ")");
}

}  // namespace framereader
