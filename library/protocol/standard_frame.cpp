// SPDX-License-Identifier: Apache-2.0
#include "protocol/standard_frame.h"

#include "protocol/command_catalogue.h"

namespace tavex {

std::optional<FrameRecord> BuildFrame(const FrameRecord& payload, std::uint8_t command, std::uint8_t subCommand,
                                      const std::array<std::uint8_t, 3>& reserved) {
    if (!payload.ok() || payload.length > kMaxPayload) return std::nullopt;
    FrameRecord frame;
    frame.le32(kFrameMagic);
    frame.le32(static_cast<std::uint32_t>(payload.length + kFrameOverhead));
    frame.byte(command);
    frame.byte(subCommand);
    for (std::uint8_t b : reserved) frame.byte(b);
    frame.le32(static_cast<std::uint32_t>(payload.length));
    frame.append(payload);
    frame.byte(kFrameTrailerByte);
    frame.byte(kFrameTrailerByte);
    return frame;
}

}  // namespace tavex
