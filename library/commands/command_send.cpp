// SPDX-License-Identifier: Apache-2.0
#include "commands/command_send.h"

#include "core/com_port_map.h"
#include "protocol/send_result.h"
#include "transport/com_send.h"
#include "transport/net_send.h"

namespace tavex {

// Turns payloads into frames for a route and passes them to the network or serial transport. Every
// overload builds all its frames before the one transport call, so a failure on a later payload
// leaves the earlier ones unsent too. The single-payload overloads lend the transport a view of a
// local frame, the span overloads a list.
int SendCommandNet(const CommandRoute& route, std::string_view ip, int netMode,
                   const std::optional<FrameRecord>& payload) {
    if (!payload) return SendResult::Failed;
    // Most commands are one frame: it stays on the stack.
    const auto frame = StandardFrame(route, *payload);
    if (!frame) return SendResult::Failed;
    return SendFramesNet(ip, netMode, FrameSpan(&*frame, 1));
}

int SendCommandNet(const CommandRoute& route, std::string_view ip, int netMode, std::span<const FrameRecord> payloads) {
    FrameList frames;
    frames.reserve(payloads.size());
    for (const FrameRecord& payload : payloads) {
        const auto frame = StandardFrame(route, payload);
        // Drops the frames already built; a partial sequence is not sent.
        if (!frame) return SendResult::Failed;
        frames.push_back(*frame);
    }
    // An empty payload span counts as a failure and does not reach the transport.
    if (frames.empty()) return SendResult::Failed;
    return SendFramesNet(ip, netMode, frames);
}

int SendCommandCom(const CommandRoute& route, const ComLine& line, const std::optional<FrameRecord>& payload) {
    // The payload serves as its own RS485 body.
    return SendCommandCom(route, line, payload, payload);
}

int SendCommandCom(const CommandRoute& route, const ComLine& line, const std::optional<FrameRecord>& payload,
                   const std::optional<FrameRecord>& rs485Body) {
    // Both bodies are required whatever the line type, since SerialFrame receives both together
    // with that type.
    if (!payload || !rs485Body) return SendResult::Failed;
    auto frame = SerialFrame(route, line.lineType, line.rs485Address, *payload, *rs485Body);
    if (!frame) return SendResult::Failed;
    return SendFramesCom(ComPortName(line.comPort), line.baudRate, FrameSpan(&*frame, 1));
}

int SendCommandCom(const CommandRoute& route, const ComLine& line, std::span<const FrameRecord> payloads) {
    FrameList frames;
    frames.reserve(payloads.size());
    for (const FrameRecord& payload : payloads) {
        auto frame = SerialFrame(route, line.lineType, line.rs485Address, payload);
        if (!frame) return SendResult::Failed;
        frames.push_back(*frame);
    }
    if (frames.empty()) return SendResult::Failed;
    return SendFramesCom(ComPortName(line.comPort), line.baudRate, frames);
}

}  // namespace tavex
