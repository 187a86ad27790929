/*
 * Keeps one serial device open across calls and passes frames and replies over it. EnsureOpen
 * comes first, then WriteFrame, then ReadReply, which hands the collected bytes to JudgeComReply.
 * After a failed set-up or write, device_ can still be held while isOpen_ is false; the next
 * EnsureOpen then replaces it.
 */
#include "transport/serial_port.h"

#include <array>

#include "core/com_port_map.h"
#include "core/settings.h"
#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"

namespace tavex {

// With t = 1000 this gives 200, 50, 200, 200 and, before clamping, 10000. Integer division makes
// the read multiplier 0 below t = 20, and the 64-bit product keeps 10 * t from overflowing an int.
platform::SerialTimeouts SerialTimeoutsFor(int t) {
    platform::SerialTimeouts timeouts;
    timeouts.readInterval = t / 5;
    timeouts.readTotalMultiplier = t / 20;
    timeouts.readTotalConstant = t / 5;
    timeouts.writeTotalMultiplier = t / 5;
    timeouts.writeTotalConstant = ClampDerivedTimeOut(10 * std::int64_t{t});
    return timeouts;
}

SerialPort& SerialPort::Instance() {
    static SerialPort port;
    return port;
}

bool SerialPort::Open() {
    const std::string devicePath = DevicePathForPort(portName_);
    if (devicePath.empty()) return false;
    device_ = platform::open_serial_device(devicePath);
    if (!device_) return false;
    device_->set_queue_sizes(kSerialQueueBytes, kSerialQueueBytes);
    device_->set_timeouts(SerialTimeoutsFor(readTimeOut_));
    if (!device_->configure_line(baudRate_)) return false;  // the next Close releases it
    device_->purge(true, true, false, true);
    ++openCount_;
    return true;
}

void SerialPort::Close() { device_.reset(); }

bool SerialPort::EnsureOpen(const std::string& portName, int baudRate, int pauseMs) {
    // A matching port whose isOpen_ was cleared falls through to the reopen. While the port is
    // reused, a changed receive time-out has no effect on it, because the setting is read only on
    // a reopen.
    if (device_ && portName_ == portName && baudRate_ == baudRate) {
        if (isOpen_) return true;
    } else {
        portName_ = portName;
        baudRate_ = baudRate;
        isOpen_ = false;
    }
    try {
        readTimeOut_ = ReceiveTimeOut();
        Close();
        platform::sleep_ms(pauseMs);
        if (Open()) {
            isOpen_ = true;
            platform::sleep_ms(pauseMs);
        }
    } catch (...) {
        isOpen_ = false;
    }
    return isOpen_;
}

bool SerialPort::WriteFrame(const FrameRecord& frame) {
    if (!device_) return false;
    const platform::LineErrors errors = device_->clear_errors();
    if (errors.queried && errors.hadErrors) device_->purge(true, true, false, false);
    if (device_->write(frame.begin(), frame.size())) return true;
    // A device that stopped taking bytes (unplugged adapter, rebooted card) is opened
    // afresh by the next use instead of failing every later call.
    isOpen_ = false;
    return false;
}

int SerialPort::ReadReply() {
    if (!device_) return SendResult::NoReply;
    const platform::LineErrors errors = device_->clear_errors();
    if (!errors.queried) device_->purge(false, false, true, true);

    std::array<std::uint8_t, kSerialReplyBuffer> reply{};
    const int first = device_->read(reply.data(), reply.size());
    // Only a failed read returns here; zero bytes skip the loop and reach JudgeComReply as an
    // empty span.
    if (first < 0) return SendResult::NoReply;
    std::size_t got = static_cast<std::size_t>(first);
    // A reply may arrive in pieces: read on, under the same time-outs, while it
    // announces more bytes than have come.
    while (got > 0 && got < reply.size()) {
        // While no length can be told yet, reading goes on until one is known, the buffer is full
        // or a read brings nothing.
        const auto expected = ExpectedReplyLength(std::span(reply.data(), got));
        if (expected && got >= *expected) break;
        const int more = device_->read(reply.data() + got, reply.size() - got);
        if (more <= 0) break;
        got += static_cast<std::size_t>(more);
    }
    return JudgeComReply(std::span(reply.data(), got));
}

}  // namespace tavex
