#include "transport/com_send.h"

#include "core/settings.h"
#include "platform/platform.h"
#include "protocol/send_result.h"
#include "transport/serial_port.h"

namespace tavex {
namespace {
constexpr int kReopenPauseMs = 25;
}

int SendFramesCom(const std::string& portName, int baudRate, FrameList frames) {
    SerialPort& port = SerialPort::Instance();
    std::lock_guard<std::mutex> lock(port.Lock());
    int result = SendResult::Failed;
    for (int attempt = 0; attempt < SendTimes(); ++attempt) {
        if (!port.EnsureOpen(portName, baudRate, kReopenPauseMs)) continue;
        if (frames.empty()) continue;
        bool lastWritten = false;
        for (const FrameRecord& frame : frames) {
            lastWritten = port.WriteFrame(frame);
            // Paces the card: half the receive time-out after every frame.
            platform::sleep_ms(ReceiveTimeOut() / 2);
        }
        if (!lastWritten) continue;
        result = port.ReadReply();
        if (result == SendResult::Confirmed) break;
    }
    return result;
}

}  // namespace tavex
