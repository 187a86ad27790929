// SPDX-License-Identifier: Apache-2.0
// How many GBK bytes of text each command's frame can carry. The library refuses a
// longer text with 1 and sends nothing, which a box could only call "发送失败"; the
// window refuses it first and names the limit. Most come from tavex.h's wire facts; the
// window tests send each limit and one byte more, so the others stay the library's too.
#pragma once

#include <QByteArray>

#include "tavex.h"

inline constexpr int kFrameBytes = TAVEX_FRAME_MAX_BYTES;

// The header's wire facts, where it has them.
inline constexpr int kInternalTextLimit = TAVEX_INTERNAL_TEXT_MAX_BYTES;
inline constexpr int kInternalTextRs485Limit = TAVEX_INTERNAL_TEXT_MAX_BYTES_RS485;
inline constexpr int kTemplateTextLimit = TAVEX_PROGRAM_TEXT_MAX_BYTES;
inline constexpr int kCollectedValueLimit = TAVEX_COLLECTED_DATA_MAX_BYTES;
inline constexpr int kLineUpLimit = TAVEX_LINE_UP_MAX_BYTES;
inline constexpr int kLineUpFlashLimit = TAVEX_LINE_UP_MAX_BYTES - 2;
// Voice: the standard frame and 7 bytes of voice header; RS485 uses the short voice frame.
inline constexpr int kVoiceLimit = kFrameBytes - 19 - 7;  // 2974
inline constexpr int kVoiceRs485Limit = 2988;

// A bar-screen text split into screens of charsPerScreen double-byte cells, with
// prefixLength cells of marks on each (the calling-service window displays use 2),
// exactly as the library cuts it. Returns the frame's size in bytes, or 0 when a screen
// has no room for text.
int BarScreenFrameBytes(const QByteArray& gbk, int charsPerScreen, int prefixLength, bool withPrefix, bool keepWhole);
// The most text bytes a bar-screen frame carries (a text of whole characters).
int BarScreenTextLimit(int charsPerScreen, int prefixLength, bool withPrefix);
