#include "protocol/standard_frame.h"

namespace tavex {

std::optional<FrameRecord> BuildFrame(const FrameRecord& payload, std::uint8_t command,
                                      std::uint8_t subCommand) {
    if (!payload.ok() || payload.length > kMaxPayload) return std::nullopt;
    FrameRecord frame;
    frame.le32(0x894B5CFE);
    frame.le32(static_cast<std::uint32_t>(payload.length + kFrameOverhead));
    frame.byte(command);
    frame.byte(subCommand);
    frame.byte(0);
    frame.byte(0);
    frame.byte(0);
    frame.le32(static_cast<std::uint32_t>(payload.length));
    frame.append(payload);
    frame.byte(0xFF);
    frame.byte(0xFF);
    return frame;
}

}  // namespace tavex
