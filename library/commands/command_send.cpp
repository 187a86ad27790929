#include "commands/command_send.h"

#include "core/com_port_map.h"
#include "protocol/send_result.h"
#include "protocol/standard_frame.h"
#include "transport/com_send.h"
#include "transport/net_send.h"

namespace tavex {

int SendPayloadNet(const char* ip, int netMode, const FrameRecord& payload, std::uint8_t command,
                   std::uint8_t subCommand) {
    auto frame = BuildFrame(payload, command, subCommand);
    if (ip == nullptr || !frame) return SendResult::Failed;
    return SendFramesNet(ip, netMode, FrameList{*frame});
}

int SendFrameCom(int comPort, int baudRate, const std::optional<FrameRecord>& frame) {
    if (!frame || !frame->ok()) return SendResult::Failed;
    return SendFramesCom(ComPortName(comPort), baudRate, FrameList{*frame});
}

}  // namespace tavex
