// SPDX-License-Identifier: Apache-2.0
// The bytes the card tells commands apart by, each named once. The card keeps its own
// table instead of using the library's, so that it stays an independent check of what
// the library sends; a test holds the two side by side.
#pragma once

#include <cstdint>

namespace framereader {

// Byte 8 of a standard frame.
namespace commands {
inline constexpr std::uint8_t kProgramIndex = 0x22;
inline constexpr std::uint8_t kContent = 0x31;  // content records of every kind
inline constexpr std::uint8_t kStartPlay = 0x51;
inline constexpr std::uint8_t kStopPlay = 0x52;
inline constexpr std::uint8_t kCoordinateText = 0x60;
inline constexpr std::uint8_t kRelay = 0x61;
inline constexpr std::uint8_t kGreeting = 0x62;  // from the host's card server
inline constexpr std::uint8_t kTimeCheck = 0x63;
inline constexpr std::uint8_t kLineUp = 0x64;
inline constexpr std::uint8_t kCollectedData = 0x65;
inline constexpr std::uint8_t kPlayShowPage = 0x66;
inline constexpr std::uint8_t kPlayImageGroup = 0x67;
inline constexpr std::uint8_t kVoice = 0x68;
inline constexpr std::uint8_t kMultimediaShort = 0x6C;
inline constexpr std::uint8_t kBrightness = 0x76;
inline constexpr std::uint8_t kMultimediaLong = 0x78;
}  // namespace commands

// Byte 9 of a multimedia frame, the one command with a fixed sub-command.
inline constexpr std::uint8_t kMultimediaSubCommand = 0x19;

// Byte 5 of an addressed RS485 frame.
namespace rs485_codes {
inline constexpr std::uint8_t kRelay = 0x32;
inline constexpr std::uint8_t kTimeCheck = 0x34;
inline constexpr std::uint8_t kPlayImageGroup = 0x35;
inline constexpr std::uint8_t kPlayShowPage = 0x36;
inline constexpr std::uint8_t kCollectedData = 0x37;
inline constexpr std::uint8_t kContent = 0x54;  // a whole standard frame, in the CRC form
}  // namespace rs485_codes

// Byte 5 of a bar-screen frame, after its 97 mark.
namespace bar_screen_codes {
inline constexpr std::uint8_t kSettings = 0x48;
inline constexpr std::uint8_t kContent = 0x49;
}  // namespace bar_screen_codes

// Byte 8 of the card's standard reply: content, voice and multimedia are answered with
// their own byte, everything else with the acknowledgement.
namespace replies {
inline constexpr std::uint8_t kAcknowledge = 0x81;
inline constexpr std::uint8_t kContent = commands::kContent;
inline constexpr std::uint8_t kVoice = commands::kVoice;
inline constexpr std::uint8_t kMultimediaShort = commands::kMultimediaShort;
inline constexpr std::uint8_t kMultimediaLong = commands::kMultimediaLong;
}  // namespace replies

// The kind byte of a content record.
namespace content_kinds {
inline constexpr std::uint8_t kDateTime = '1';
inline constexpr std::uint8_t kLineUpTemplate = '5';
inline constexpr std::uint8_t kCollectedTemplate = '6';
inline constexpr std::uint8_t kInternalText = '7';
inline constexpr std::uint8_t kImageFragment = '8';
}  // namespace content_kinds

}  // namespace framereader
