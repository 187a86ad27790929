// SPDX-License-Identifier: Apache-2.0
// Internal text: text the card draws with its own font, one ContentRecord of kind '7'
// per item, singly or as a batch travelling in one frame.
#pragma once

#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// The display values every internal-text export passes, in its order.
struct InternalTextValues {
    int width, height, uid, colourMode;
    int head1, head2, head3;
    int extra1, extra2, extra3;
    int optionDigit, switchFlag, rawByte;
};

// One item; last marks the final item of a batch. Nothing when the uid does not fit
// nine digits or the record would not fit one FrameRecord.
std::optional<FrameRecord> EncodeInternalTextItem(std::string_view text, const InternalTextValues& v, bool last);

}  // namespace tavex
