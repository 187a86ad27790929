// SPDX-License-Identifier: Apache-2.0
#include "transport/com_send.h"

#include "core/settings.h"
#include "protocol/send_result.h"
#include "transport/serial_session.h"
#include "transport/trace.h"

namespace tavex {
namespace {
constexpr int kReopenPauseMs = 25;
}

int SendFramesCom(const std::string& portName, int baudRate, FrameSpan frames) {
    trace::TraceCall call(TAVEX_LINE_SERIAL, trace::On() ? portName + " " + std::to_string(baudRate) : std::string());
    SerialSession line;
    int result = SendResult::Failed;
    for (int attempt = 0; attempt < SendTimes(); ++attempt) {
        call.Attempt(attempt + 1);
        if (!line.EnsureOpen(portName, baudRate, kReopenPauseMs)) {
            trace::Note("the port did not open");
            continue;
        }
        if (frames.empty()) continue;
        // A last frame that could not be written leaves the result as it was.
        const std::optional<int> reply = line.Exchange(frames);
        if (!reply) continue;
        result = *reply;
        if (result == SendResult::Confirmed) break;
    }
    return call.Finished(result);
}

}  // namespace tavex
