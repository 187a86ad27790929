// SPDX-License-Identifier: Apache-2.0
#include "protocol/command_route.h"

#include "protocol/rs485_frame.h"
#include "protocol/standard_frame.h"

namespace tavex {

std::optional<FrameRecord> StandardFrame(const CommandRoute& route, const FrameRecord& payload) {
    return BuildFrame(payload, route.command, route.subCommand, route.reserved);
}

std::optional<FrameRecord> SerialFrame(const CommandRoute& route, int lineType, std::string_view rs485Address,
                                       const FrameRecord& payload, const FrameRecord& rs485Body) {
    if (!route.serial) return std::nullopt;
    if (lineType != kLineTypeRs485) {
        if (!route.ownFrame) return StandardFrame(route, payload);
        if (!payload.ok()) return std::nullopt;
        return payload;
    }
    switch (route.rs485) {
        case Rs485Form::Plain:
            return BuildRs485Frame(rs485Body, route.rs485Code, rs485Address, 0, 0, false);
        case Rs485Form::Crc: {
            const auto frame = StandardFrame(route, payload);
            if (!frame) return std::nullopt;
            return BuildRs485Frame(*frame, route.rs485Code, rs485Address, kRs485ContentOption, kRs485ContentOption,
                                   true);
        }
        case Rs485Form::Voice:
            return BuildVoiceRs485Frame(rs485Body, rs485Address);
        case Rs485Form::NotOffered:
            break;
    }
    return std::nullopt;
}

}  // namespace tavex
