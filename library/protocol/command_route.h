// SPDX-License-Identifier: Apache-2.0
// How each command reaches a card: its command and sub-command bytes, whether a serial
// line offers it, and which frame goes on an RS485 line. Every sending export names one
// of the routes below; SerialFrame is the only place that turns a route and a line type
// into a frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/command_catalogue.h"
#include "protocol/frame_record.h"

namespace tavex {

// LineType 2 is RS485, any other value RS232.
inline constexpr int kLineTypeRs485 = 2;

enum class Rs485Form : std::uint8_t {
    NotOffered,  // refused with 1, the port untouched
    Plain,       // the addressed frame around the raw body
    Crc,         // the addressed CRC form around the whole standard frame
    Voice,       // the short voice frame around the raw body
};

struct CommandRoute {
    std::uint8_t command = 0;
    std::uint8_t subCommand = kSubCommandNone;
    Rs485Form rs485 = Rs485Form::NotOffered;
    std::uint8_t rs485Code = 0;  // Plain and Crc forms only
    bool serial = true;          // a _Com export exists
    // Bar screens: the encoder writes the whole frame, RS232 carries it as it is.
    bool ownFrame = false;
    std::array<std::uint8_t, 3> reserved{};  // standard frame bytes 10..12
};

constexpr CommandRoute WithSubCommand(CommandRoute route, std::uint8_t subCommand) {
    route.subCommand = subCommand;
    return route;
}

// Play and device control.
inline constexpr CommandRoute kRouteStartPlay{.command = kCommandStartPlay};
inline constexpr CommandRoute kRouteStopPlay{.command = kCommandStopPlay};
inline constexpr CommandRoute kRoutePlayShowPage{
    .command = kCommandPlayShowPage, .rs485 = Rs485Form::Plain, .rs485Code = kRs485PlayShowPage};
inline constexpr CommandRoute kRouteRelay{
    .command = kCommandRelay, .rs485 = Rs485Form::Plain, .rs485Code = kRs485Relay};
inline constexpr CommandRoute kRouteBrightness{.command = kCommandBrightness};
// Collected data, single and batch.
inline constexpr CommandRoute kRouteCollectedData{
    .command = kCommandCollectedData, .rs485 = Rs485Form::Plain, .rs485Code = kRs485CollectedData};
// Internal text, single and batch.
inline constexpr CommandRoute kRouteInternalText{
    .command = kCommandContent, .rs485 = Rs485Form::Crc, .rs485Code = kRs485Content};
// Voice: the network form carries the host's forward port as its sub-command.
inline constexpr CommandRoute kRouteVoice{
    .command = kCommandVoice, .subCommand = kSubCommandVoiceSerialPort, .rs485 = Rs485Form::Voice};
inline constexpr CommandRoute kRouteLineUp{.command = kCommandLineUp};
inline constexpr CommandRoute kRouteDateTime{.command = kCommandContent};
// The clock check's RS485 body is the binary clock, not the text clock.
inline constexpr CommandRoute kRouteTimeCheck{
    .command = kCommandTimeCheck, .rs485 = Rs485Form::Plain, .rs485Code = kRs485TimeCheck};
inline constexpr CommandRoute kRouteCoordinateText{.command = kCommandCoordinateText, .serial = false};
inline constexpr CommandRoute kRouteBarScreenSettings{.command = kBarScreenSettings, .ownFrame = true};
inline constexpr CommandRoute kRouteBarScreenContent{.command = kBarScreenContent, .ownFrame = true};
// Display programs.
inline constexpr CommandRoute kRouteProgramIndex{.command = kCommandProgramIndex, .serial = false};
inline constexpr CommandRoute kRouteProgramContent{.command = kCommandContent, .serial = false};
// Images.
inline constexpr CommandRoute kRouteImageGroup{
    .command = kCommandContent, .rs485 = Rs485Form::Crc, .rs485Code = kRs485Content};
inline constexpr CommandRoute kRoutePlayImageGroup{
    .command = kCommandPlayImageGroup, .rs485 = Rs485Form::Plain, .rs485Code = kRs485PlayImageGroup};
inline constexpr CommandRoute kRouteMultimediaLong{
    .command = kCommandMultimediaLong,
    .subCommand = kSubCommandMultimedia,
    .serial = false,
    .reserved = {kMultimediaReserved[0], kMultimediaReserved[1], kMultimediaReserved[2]}};
inline constexpr CommandRoute kRouteMultimediaShort = [] {
    CommandRoute route = kRouteMultimediaLong;
    route.command = kCommandMultimediaShort;
    return route;
}();

// The standard frame of the route around the payload; nothing when the payload does not
// fit one frame.
std::optional<FrameRecord> StandardFrame(const CommandRoute& route, const FrameRecord& payload);

// The frame a serial line of lineType carries: the standard frame (or the encoder's own
// frame) on RS232; on RS485 the route's form around rs485Body (Plain, Voice) or around
// the standard frame (Crc). Nothing when the line does not offer the command or the frame
// would not fit one record.
std::optional<FrameRecord> SerialFrame(const CommandRoute& route, int lineType, std::string_view rs485Address,
                                       const FrameRecord& payload, const FrameRecord& rs485Body);
inline std::optional<FrameRecord> SerialFrame(const CommandRoute& route, int lineType, std::string_view rs485Address,
                                              const FrameRecord& payload) {
    return SerialFrame(route, lineType, rs485Address, payload, payload);
}

}  // namespace tavex
