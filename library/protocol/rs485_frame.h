// SPDX-License-Identifier: Apache-2.0
// RS485 forms of a command: the addressed frame (plain or with CRC) and the short voice
// frame. Both end with an XOR check over every byte but the leading FE.
//
// Addressed frame (lengths big-endian):
//   FE 98 | L(2) = length - 2 | 97 | code | 00 | address(8) | [01 p1 p2] | body
//   | [CRC-16/MODBUS of bytes 1..end of body, low byte first] | XOR
// Short voice frame:
//   FE | address | L(2) = body + 5 | 99 73 | body | XOR
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

using Rs485Address = std::array<std::uint8_t, 8>;

// Reads the number a text begins with the way a decimal conversion does (leading
// blanks and a sign, stops at the first non-digit, no digits gives 0) and keeps its
// low 8 bits.
std::uint8_t LeadingNumberLowByte(std::string_view text);

// Eight numbers joined by "_" give the eight bytes; anything else gives seven zeros
// and the number the text begins with.
Rs485Address ParseRs485Address(std::string_view text);

// Appends the XOR of bytes 1..end; false if the record is full.
bool AppendXorCheck(FrameRecord& frame);

// Nothing when the wrapped frame would exceed one record.
std::optional<FrameRecord> BuildRs485Frame(const FrameRecord& body, std::uint8_t code, std::string_view addressText,
                                           int p1, int p2, bool withCrc);
std::optional<FrameRecord> BuildVoiceRs485Frame(const FrameRecord& body, std::string_view addressText);

}  // namespace tavex
