// SPDX-License-Identifier: Apache-2.0
// The last steps every sending export shares: frame the payload as its route says, hand
// the frames to one transport call, return its result. A frame that could not be built
// (payload too large, command not offered on the line) is refused with 1 and nothing is
// sent.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "protocol/command_route.h"
#include "protocol/frame_record.h"

namespace tavex {

// The serial arguments of a _Com export; rs485Address must not be null (checked by the
// export).
struct ComLine {
    std::string_view rs485Address;
    int lineType = 0;
    int comPort = 0;
    int baudRate = 0;
};

// ip must not be null (checked by the export); a missing payload is refused with 1.
int SendCommandNet(const CommandRoute& route, std::string_view ip, int netMode,
                   const std::optional<FrameRecord>& payload);
// Every payload in its own frame, all of them in one transport call.
int SendCommandNet(const CommandRoute& route, std::string_view ip, int netMode, std::span<const FrameRecord> payloads);

int SendCommandCom(const CommandRoute& route, const ComLine& line, const std::optional<FrameRecord>& payload);
// For commands whose RS485 body is not their standard payload (clock check, voice).
int SendCommandCom(const CommandRoute& route, const ComLine& line, const std::optional<FrameRecord>& payload,
                   const std::optional<FrameRecord>& rs485Body);
int SendCommandCom(const CommandRoute& route, const ComLine& line, std::span<const FrameRecord> payloads);

}  // namespace tavex
