// SPDX-License-Identifier: Apache-2.0
// Voice: a text the card hands to its speech module, with optional control tags.
//   FD | L + 2 (BE16) | 01 00 | speech text (L bytes) | 00 00 (not on RS485)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// "[v<volume>]" when volume >= 0, then "sound101 "/"sound201 "/"sound301 " for
// soundPrefix 1..3, then "[m3] "/"[m51] " for voiceTag 1..2, then the text.
std::string SpeechText(std::string_view text, int volume, int soundPrefix, int voiceTag);

// Nothing when the speech text is too long for the 16-bit length or one record.
std::optional<FrameRecord> EncodeVoicePayload(std::string_view text, bool withTail, int volume, int soundPrefix,
                                              int voiceTag);

}  // namespace tavex
