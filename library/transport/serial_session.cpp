// SPDX-License-Identifier: Apache-2.0
#include "transport/serial_session.h"

#include <array>
#include <memory>

#include "core/com_port_map.h"
#include "core/settings.h"
#include "protocol/reply_assembler.h"
#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"
#include "transport/trace.h"

namespace tavex {
namespace {

// The line itself; only a SerialSession (holding `lock`) touches it.
struct SharedLine {
    // The helpers below do not lock; they rely on the calling session holding this.
    std::mutex lock;
    std::unique_ptr<platform::SerialDevice> device;
    std::string portName = "COM";
    int baudRate = 9600;
    bool isOpen = false;
    int opens = 0;
};

SharedLine& Line() {
    static SharedLine line;
    return line;
}

bool OpenDevice(SharedLine& line, int readTimeOut) {
    const std::string devicePath = DevicePathForPort(line.portName);
    if (devicePath.empty()) return false;
    line.device = platform::open_serial_device(devicePath);
    if (!line.device) return false;
    line.device->set_queue_sizes(kSerialQueueBytes, kSerialQueueBytes);
    line.device->set_timeouts(SerialTimeoutsFor(readTimeOut));
    if (!line.device->configure_line(line.baudRate)) return false;  // the next close releases it
    line.device->purge(true, true, false, true);
    ++line.opens;
    return true;
}

bool WriteFrame(SharedLine& line, const FrameRecord& frame) {
    if (!line.device) return false;
    const platform::LineErrors errors = line.device->clear_errors();
    if (errors.queried && errors.hadErrors) line.device->purge(true, true, false, false);
    if (line.device->write(frame.begin(), frame.size())) {
        trace::Written(frame.begin(), frame.size());
        return true;
    }
    trace::Note("the frame could not be written to the line");
    // A device that stopped taking bytes (unplugged adapter, rebooted card) is opened
    // afresh by the next use instead of failing every later call.
    line.isOpen = false;
    return false;
}

int ReadReply(SharedLine& line) {
    if (!line.device) return SendResult::NoReply;
    const platform::LineErrors errors = line.device->clear_errors();
    if (!errors.queried) line.device->purge(false, false, true, true);

    std::array<std::uint8_t, kSerialReplyBuffer> buffer{};
    ReplyAssembler reply(buffer);
    // A reply may arrive in pieces: read on, under the same time-outs, while it announces
    // more bytes than have come.
    for (;;) {
        const auto room = reply.Room();
        const int got = line.device->read(room.data(), room.size());
        if (got < 0 && reply.Empty()) {
            trace::Note("reading the line failed");
            return SendResult::NoReply;
        }
        if (got <= 0) break;
        if (reply.Commit(static_cast<std::size_t>(got)) != ReplyProgress::NeedMore) break;
    }
    if (reply.Empty()) {
        trace::TimedOut(ReceiveTimeOut());
    } else {
        trace::Read(reply.Received().data(), reply.Received().size());
    }
    return JudgeComReply(reply.Received());
}

}  // namespace

// Integer division rounds down: t = 300 gives 60, 15, 60, 60 and, before clamping, 3000.
platform::SerialTimeouts SerialTimeoutsFor(int t) {
    platform::SerialTimeouts timeouts;
    timeouts.readInterval = t / 5;
    timeouts.readTotalMultiplier = t / 20;
    timeouts.readTotalConstant = t / 5;
    timeouts.writeTotalMultiplier = t / 5;
    timeouts.writeTotalConstant = ClampDerivedTimeOut(10 * std::int64_t{t});
    return timeouts;
}

// The lock is released when hold_ is destroyed. The mutex is not recursive, so a thread must not
// build a second session while it has one.
SerialSession::SerialSession() : hold_(Line().lock) {}

bool SerialSession::EnsureOpen(const std::string& portName, int baudRate, int pauseMs) {
    SharedLine& line = Line();
    if (line.device && line.portName == portName && line.baudRate == baudRate) {
        if (line.isOpen) return true;
    } else {
        line.portName = portName;
        line.baudRate = baudRate;
        line.isOpen = false;
    }
    try {
        const int readTimeOut = ReceiveTimeOut();
        // The old device is let go before the new one is opened, since both may name the same
        // port.
        line.device.reset();
        platform::sleep_ms(pauseMs);
        if (OpenDevice(line, readTimeOut)) {
            line.isOpen = true;
            platform::sleep_ms(pauseMs);
        }
    } catch (...) {
        // Also undoes the true set above if the second pause throws, so callers see a failed open
        // and no exception.
        line.isOpen = false;
    }
    return line.isOpen;
}

bool SerialSession::IsOpenFor(const std::string& portName, int baudRate) const {
    const SharedLine& line = Line();
    return line.device && line.isOpen && line.portName == portName && line.baudRate == baudRate;
}

bool SerialSession::IsOpen() const { return Line().isOpen; }

std::string SerialSession::Describe() const { return Line().portName + " " + std::to_string(Line().baudRate); }

// Only the last frame's write decides whether a reply is read; an earlier failure does not stop
// the loop, but it leaves isOpen false, so the next EnsureOpen reopens the line. An empty span
// returns nothing. With a receive time-out of 600 ms, three frames take at least 900 ms in pauses
// before the read.
std::optional<int> SerialSession::Exchange(FrameSpan frames) {
    SharedLine& line = Line();
    bool lastWritten = false;
    for (const FrameRecord& frame : frames) {
        lastWritten = WriteFrame(line, frame);
        platform::sleep_ms(ReceiveTimeOut() / 2);
    }
    if (!lastWritten) return std::nullopt;
    return ReadReply(line);
}

void SerialSession::Disconnect() {
    SharedLine& line = Line();
    line.device.reset();
    line.portName.clear();
    line.isOpen = false;
}

// Takes the lock like any other use, so it waits for a running session and must not be called by a
// thread that holds one.
SerialSessionProbe ProbeSerialSessionForTest() {
    SerialSession hold;
    const SharedLine& line = Line();
    return {line.portName, line.baudRate, line.isOpen, line.opens};
}

}  // namespace tavex
