// SPDX-License-Identifier: Apache-2.0
// Every byte that names something on the wire, in one place: frame marks, command and
// sub-command bytes, RS485 codes, bar-screen codes, reply command and status bytes, and
// content kinds. The rest of the library uses these names and never the bare values.
//
// Self-contained on purpose (only <cstdint>): tests and tools read it as the map of the
// protocol, and the lists at the end let a table be checked against it entry by entry.
#pragma once

#include <cstdint>

namespace tavex {

// --- Frame marks -----------------------------------------------------------------------
// Standard frame: FE 5C 4B 89 (one 32-bit little-endian value), replies judged by bytes 0
// and 3. Every RS485 form and every bar-screen frame starts with the same FE.
inline constexpr std::uint32_t kFrameMagic = 0x894B5CFE;
inline constexpr std::uint8_t kFrameStart = kFrameMagic & 0xFF;
inline constexpr std::uint8_t kStandardMark = kFrameMagic >> 24;
inline constexpr std::uint8_t kFrameTrailerByte = 0xFF;  // written twice after the payload

// --- Command bytes (standard frame byte 8) ---------------------------------------------
inline constexpr std::uint8_t kCommandProgramIndex = 0x22;
inline constexpr std::uint8_t kCommandContent = 0x31;  // every ContentRecord and image fragment
inline constexpr std::uint8_t kCommandStartPlay = 0x51;
inline constexpr std::uint8_t kCommandStopPlay = 0x52;
inline constexpr std::uint8_t kCommandCoordinateText = 0x60;
inline constexpr std::uint8_t kCommandRelay = 0x61;  // relay switch and relay delay
inline constexpr std::uint8_t kCommandGreeting = 0x62;
inline constexpr std::uint8_t kCommandTimeCheck = 0x63;
inline constexpr std::uint8_t kCommandLineUp = 0x64;
inline constexpr std::uint8_t kCommandCollectedData = 0x65;
inline constexpr std::uint8_t kCommandPlayShowPage = 0x66;
inline constexpr std::uint8_t kCommandPlayImageGroup = 0x67;
inline constexpr std::uint8_t kCommandVoice = 0x68;
inline constexpr std::uint8_t kCommandMultimediaShort = 0x6C;
inline constexpr std::uint8_t kCommandBrightness = 0x76;
inline constexpr std::uint8_t kCommandMultimediaLong = 0x78;

// --- Sub-command bytes (standard frame byte 9) and the bytes after them -----------------
inline constexpr std::uint8_t kSubCommandNone = 0x00;
// Voice over a serial line always names the card's second RS232 port; over the network
// the host chooses the port.
inline constexpr std::uint8_t kSubCommandVoiceSerialPort = 0x02;
// Multimedia frames carry 19 at byte 9 and 32 5E 00 where other frames have zeros.
inline constexpr std::uint8_t kSubCommandMultimedia = 0x19;
inline constexpr std::uint8_t kMultimediaReserved[3] = {0x32, 0x5E, 0x00};

// --- RS485 forms -----------------------------------------------------------------------
// Addressed frame: FE 98 L(2) 97 code 00 address(8) [01 p1 p2] body [CRC] XOR.
inline constexpr std::uint8_t kRs485Addressed = 0x98;
// Byte 4 of the addressed frame and of every bar-screen frame; byte 1 of their replies.
inline constexpr std::uint8_t kRs485AddressedMark = 0x97;
inline constexpr std::uint8_t kRs485OptionBlock = 0x01;  // opens 01 p1 p2 of the CRC form
// Short voice frame: FE address L(2) 99 73 body XOR.
inline constexpr std::uint8_t kRs485Voice[2] = {0x99, 0x73};

// RS485 codes (addressed frame byte 5).
inline constexpr std::uint8_t kRs485Relay = 0x32;
inline constexpr std::uint8_t kRs485TimeCheck = 0x34;
inline constexpr std::uint8_t kRs485PlayImageGroup = 0x35;
inline constexpr std::uint8_t kRs485PlayShowPage = 0x36;
inline constexpr std::uint8_t kRs485CollectedData = 0x37;
// Internal text and image fragments: the whole standard frame in the CRC form.
inline constexpr std::uint8_t kRs485Content = 0x54;
// The option bytes p1, p2 the CRC form carries for content.
inline constexpr std::uint8_t kRs485ContentOption = 0x01;

// --- Bar-screen frames (byte 5, after the 97 mark) ----------------------------------------
inline constexpr std::uint8_t kBarScreenSettings = 0x48;
inline constexpr std::uint8_t kBarScreenContent = 0x49;

// --- Replies -----------------------------------------------------------------------------
// Reply command bytes (standard reply byte 8) the network judgement recognises.
inline constexpr std::uint8_t kReplyContent = kCommandContent;
inline constexpr std::uint8_t kReplyMultimediaShort = kCommandMultimediaShort;
inline constexpr std::uint8_t kReplyMultimediaLong = kCommandMultimediaLong;
inline constexpr std::uint8_t kReplyAcknowledge = 0x81;
inline constexpr std::uint8_t kReplyVoice = kCommandVoice;
// Status bytes (standard reply byte 17, RS485 reply byte 6).
inline constexpr std::uint8_t kStatusAccepted = '1';
inline constexpr std::uint8_t kStatusRefused = '2';
inline constexpr std::uint8_t kStatusRefusedOther = '3';
inline constexpr std::uint8_t kStatusOk = 'O';
inline constexpr std::uint8_t kStatusRs485Accepted = 0x00;  // RS485 replies only

// --- Content kinds (ContentRecord byte 33; template kinds in the program index) ----------
inline constexpr std::uint8_t kKindDateTime = '1';
inline constexpr std::uint8_t kKindLineUp = '5';
inline constexpr std::uint8_t kKindCollectData = '6';
inline constexpr std::uint8_t kKindInternalText = '7';
inline constexpr std::uint8_t kKindImageGroup = '8';        // single colour; every fragment
inline constexpr std::uint8_t kKindImageGroupDouble = '9';  // program index only
inline constexpr std::uint8_t kKindImageGroupFull = ':';    // program index only

// The uid travels as nine decimal digits.
inline constexpr int kMaxUid = 999999999;

// --- The same, as lists ------------------------------------------------------------------
struct NamedByte {
    const char* name;
    std::uint8_t value;
};

inline constexpr NamedByte kCommandBytes[] = {
    {"ProgramIndex", kCommandProgramIndex},
    {"Content", kCommandContent},
    {"StartPlay", kCommandStartPlay},
    {"StopPlay", kCommandStopPlay},
    {"CoordinateText", kCommandCoordinateText},
    {"Relay", kCommandRelay},
    {"Greeting", kCommandGreeting},
    {"TimeCheck", kCommandTimeCheck},
    {"LineUp", kCommandLineUp},
    {"CollectedData", kCommandCollectedData},
    {"PlayShowPage", kCommandPlayShowPage},
    {"PlayImageGroup", kCommandPlayImageGroup},
    {"Voice", kCommandVoice},
    {"MultimediaShort", kCommandMultimediaShort},
    {"Brightness", kCommandBrightness},
    {"MultimediaLong", kCommandMultimediaLong},
};

inline constexpr NamedByte kRs485Codes[] = {
    {"Relay", kRs485Relay},
    {"TimeCheck", kRs485TimeCheck},
    {"PlayImageGroup", kRs485PlayImageGroup},
    {"PlayShowPage", kRs485PlayShowPage},
    {"CollectedData", kRs485CollectedData},
    {"Content", kRs485Content},
};

inline constexpr NamedByte kBarScreenCodes[] = {
    {"Settings", kBarScreenSettings},
    {"Content", kBarScreenContent},
};

inline constexpr NamedByte kReplyCommandBytes[] = {
    {"Content", kReplyContent},
    {"MultimediaShort", kReplyMultimediaShort},
    {"MultimediaLong", kReplyMultimediaLong},
    {"Acknowledge", kReplyAcknowledge},
    {"Voice", kReplyVoice},
};

inline constexpr NamedByte kContentKinds[] = {
    {"DateTime", kKindDateTime},
    {"LineUp", kKindLineUp},
    {"CollectData", kKindCollectData},
    {"InternalText", kKindInternalText},
    {"ImageGroup", kKindImageGroup},
    {"ImageGroupDouble", kKindImageGroupDouble},
    {"ImageGroupFull", kKindImageGroupFull},
};

}  // namespace tavex
