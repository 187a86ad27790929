// The bytes the card tells commands apart by, each named once. The card keeps its own
// table instead of using the library's, so that it stays an independent check of what
// the library sends; a test holds the two side by side.
#pragma once

#include <cstdint>

namespace cardsim {

// Byte 8 of a standard frame.
namespace commands {
inline constexpr std::uint8_t kProgramIndex = 0x22;
inline constexpr std::uint8_t kContent = 0x31;  // content records of every kind
inline constexpr std::uint8_t kStartPlay = 0x51;
inline constexpr std::uint8_t kStopPlay = 0x52;
inline constexpr std::uint8_t kCoordinateText = 0x60;
inline constexpr std::uint8_t kRelay = 0x61;
inline constexpr std::uint8_t kGreeting = 0x62;  // from the host's card server
inline constexpr std::uint8_t kClockCheck = 0x63;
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
inline constexpr std::uint8_t kClockCheck = 0x34;
inline constexpr std::uint8_t kPlayImageGroup = 0x35;
inline constexpr std::uint8_t kPlayShowPage = 0x36;
inline constexpr std::uint8_t kCollectedData = 0x37;
inline constexpr std::uint8_t kInternalText = 0x54;  // the only code in the CRC form
}  // namespace rs485_codes

// Byte 8 of the card's standard reply to every command that is not answered with its
// own byte (content, voice and multimedia are).
inline constexpr std::uint8_t kReplyCommand = 0x81;

// The kind byte of a content record.
namespace content_kinds {
inline constexpr std::uint8_t kDateTime = '1';
inline constexpr std::uint8_t kLineUpTemplate = '5';
inline constexpr std::uint8_t kCollectedTemplate = '6';
inline constexpr std::uint8_t kInternalText = '7';
inline constexpr std::uint8_t kImageFragment = '8';
}  // namespace content_kinds

}  // namespace cardsim
