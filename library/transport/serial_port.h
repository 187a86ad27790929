// The one serial port of the process, shared by every `_Com` export and the
// calling-service family. It stays open between calls and is reopened only when a call
// names another port or speed. Hold Lock() for every use.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "protocol/frame_record.h"

namespace tavex {

inline constexpr int kSerialQueueBytes = 1024;
inline constexpr std::size_t kSerialReplyBuffer = 256;

class SerialPort {
public:
    static SerialPort& Instance();

    std::mutex& Lock() { return lock_; }

    // All of the following expect Lock() to be held by the caller.
    bool Open();
    void Close();
    // Makes the port open for that name and speed, reusing it when nothing changed.
    bool EnsureOpen(const std::string& portName, int baudRate, int pauseMs);
    // Clears the line's error state (dropping pending output if there were errors),
    // writes the frame. false when the write failed or the port is not open.
    bool WriteFrame(const FrameRecord& frame);
    // Reads one reply and judges it.
    int ReadReply();

    bool HandleValid() const { return device_ != nullptr; }
    bool IsOpen() const { return isOpen_; }
    void MarkClosed() { isOpen_ = false; }
    const std::string& PortName() const { return portName_; }
    void SetPortName(std::string name) { portName_ = std::move(name); }
    int BaudRate() const { return baudRate_; }
    int ReadTimeOut() const { return readTimeOut_; }
    // Number of successful opens since load (tests watch reopening with it).
    int OpenCount() const { return openCount_; }

private:
    SerialPort() = default;

    std::mutex lock_;
    std::unique_ptr<platform::SerialDevice> device_;
    std::string portName_ = "COM";
    int baudRate_ = 9600;
    bool isOpen_ = false;
    int readTimeOut_ = 0;
    int openCount_ = 0;
};

// Comm time-outs derived from the read time-out t (ms).
platform::SerialTimeouts SerialTimeoutsFor(int readTimeOutMs);

}  // namespace tavex
