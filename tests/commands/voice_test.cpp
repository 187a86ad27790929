// SPDX-License-Identifier: Apache-2.0
#include "commands/voice.h"

#include <gtest/gtest.h>

#include "commands/test_bytes.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Concat;
using test::Hex;
using test::Text;

// Checks the voice payload in two stages: the tags that SpeechText puts before the text, then the
// bytes EncodeVoicePayload wraps around that tagged text. The table drives both with the same
// arguments, so a failure in either shows which tag case broke. The second test pins whole
// payloads, the optional closing zeros and the refusal of an oversized text.
TEST(VoicePayload, TagsAndLengths) {
    struct Case {
        const char* what;
        int volume, soundPrefix, voiceTag;
        std::string speech;
    };
    const Case cases[] = {
        {"no tags", -1, -1, -1, "AB"},
        {"all three tags", 5, 1, 1, "[v5]sound101 [m3] AB"},
        {"volume 0 still tags", 0, -1, -1, "[v0]AB"},
        {"two-digit volume", 10, 2, 2, "[v10]sound201 [m51] AB"},
        {"third prompt sound", -1, 3, -1, "sound301 AB"},
        {"unlisted prefix and tag add nothing", -1, 4, 3, "AB"},
        {"zero prefix and tag add nothing", -1, 0, 0, "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpeechText("AB", c.volume, c.soundPrefix, c.voiceTag), c.speech) << c.what;
        auto payload = EncodeVoicePayload("AB", true, c.volume, c.soundPrefix, c.voiceTag);
        ASSERT_TRUE(payload) << c.what;
        // The length field counts the 01 00 pair and the tagged text, but not the closing zeros:
        // "AB" gives 2 + 2 = 4.
        const auto l = c.speech.size() + 2;
        EXPECT_EQ(payload->bytes(),
                  Concat({Bytes{0xFD, static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l), 0x01, 0x00},
                          Text(c.speech), Hex("00 00")}))
            << c.what;
    }
}

TEST(VoicePayload, ExamplesAndTail) {
    EXPECT_EQ(EncodeVoicePayload("AB", true, -1, -1, -1)->bytes(), Hex("FD 00 04 01 00 41 42 00 00"));
    EXPECT_EQ(EncodeVoicePayload("\xBB\xB6\xD3\xAD\xB9\xE2\xC1\xD9", true, -1, -1, -1)->bytes(),
              Hex("FD 00 0A 01 00 BB B6 D3 AD B9 E2 C1 D9 00 00"));
    auto twenty = EncodeVoicePayload("AB", true, 5, 1, 1);
    ASSERT_TRUE(twenty);
    // Five leading bytes, 20 of tagged text and two closing zeros make 27, while the length byte
    // holds 20 + 2 = 0x16.
    EXPECT_EQ(twenty->length, 27);
    EXPECT_EQ(twenty->data[2], 0x16);
    // Leaving off the closing zeros does not change the length field.
    EXPECT_EQ(EncodeVoicePayload("AB", false, -1, -1, -1)->bytes(), Hex("FD 00 04 01 00 41 42"));
    EXPECT_FALSE(EncodeVoicePayload(std::string(3000, 'x'), true, -1, -1, -1));
}

}  // namespace
}  // namespace tavex
