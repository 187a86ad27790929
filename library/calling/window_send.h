// SPDX-License-Identifier: Apache-2.0
// One text to one window display over the shared serial line, and the blanking of every
// window written to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calling/calling_service.h"
#include "protocol/frame_record.h"

namespace tavex {

// Mark characters in front of a window's text, and where flashing starts (just after them).
inline constexpr int kWindowMarkLength = 2;
inline constexpr int kWindowFlashStart = 2;
inline constexpr int kWindowTextColour = 1;

// What one send carries; a pending flash is used up by the send that carries it.
struct WindowSendStyle {
    std::int32_t effect = 0;
    std::int32_t loopCount = 0;
    std::int32_t flashLength = 0;
    bool usesPendingFlash = false;
};

WindowSendStyle NextWindowSendStyle(const ShowStyle& style, std::size_t textLength);

// The window frame for a text, or nothing when the geometry leaves no room for text or
// the frame would not fit one FrameRecord.
std::optional<FrameRecord> BuildWindowFrame(std::string_view text, std::int32_t ledNo, std::int32_t moduleCount,
                                            const ShowStyle& style, const WindowSendStyle& send);

// Sends the text to window ledNo over the open line: one attempt, the reply's result
// (0..3), or 201 when nothing could be sent.
int SendToWindow(std::string_view text, std::int32_t ledNo);

// Blanks every window in the WindowList (its mark stays), logging each.
void ClearAddr();

// SendStrToLed's text adjustments: a leading space for the odd lengths of style In 3, and
// the spaces that centre or right-align a text shorter than one block. Nothing when the
// aligned text could not fit any frame.
std::string InThreeAdjusted(std::string_view text, const ShowStyle& style);
std::optional<std::string> AlignedWindowText(std::string_view text, std::int32_t moduleCount, std::int32_t alignment);

}  // namespace tavex
