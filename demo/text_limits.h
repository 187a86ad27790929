// SPDX-License-Identifier: Apache-2.0
// How many GBK bytes of text each command's frame can carry. The library refuses a
// longer text with 1 and sends nothing, which a box could only call "发送失败"; the
// window refuses it first and names the limit. The numbers follow from the frame
// formats (a frame holds at most 3000 bytes); the window tests send each limit and one
// byte more, so they stay the library's.
#pragma once

#include <QByteArray>

inline constexpr int kFrameBytes = 3000;

// Internal text: the standard frame (19 bytes) around a content record of 62 bytes.
inline constexpr int kInternalTextLimit = kFrameBytes - 19 - 62;           // 2919
// On an RS485 line the standard frame travels inside the addressed RS485 frame.
inline constexpr int kInternalTextRs485Limit = kInternalTextLimit - 21;     // 2898
// A program's text template (its record has no room for the batch mark).
inline constexpr int kTemplateTextLimit = 2916;
// Collected values and coordinate texts carry their length in one byte.
inline constexpr int kCollectedValueLimit = 255;
// Voice: the standard frame and 7 bytes of voice header; RS485 uses the short voice frame.
inline constexpr int kVoiceLimit = kFrameBytes - 19 - 7;                    // 2974
inline constexpr int kVoiceRs485Limit = 2988;
// Queue-calling line: its length byte counts 9 header bytes and 2 flash brackets.
inline constexpr int kLineUpLimit = 246;
inline constexpr int kLineUpFlashLimit = 244;

// A bar-screen text split into screens of charsPerScreen double-byte cells, with
// prefixLength cells of marks on each (the calling-service window displays use 2),
// exactly as the library cuts it. Returns the frame's size in bytes, or 0 when a screen
// has no room for text.
int BarScreenFrameBytes(const QByteArray& gbk, int charsPerScreen, int prefixLength, bool withPrefix, bool keepWhole);
// The most text bytes a bar-screen frame carries (a text of whole characters).
int BarScreenTextLimit(int charsPerScreen, int prefixLength, bool withPrefix);
