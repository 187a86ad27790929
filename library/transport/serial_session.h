// SPDX-License-Identifier: Apache-2.0
// The one serial line of the process, shared by every `_Com` export and the
// calling-service family. It stays open between uses and is reopened only when a use
// names another port or speed. A SerialSession holds the line for one use (a whole `_Com`
// send, one calling-service operation): uses from several threads come one after the other.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"
#include "protocol/frame_record.h"

namespace tavex {

inline constexpr int kSerialQueueBytes = 1024;
inline constexpr std::size_t kSerialReplyBuffer = 256;

class SerialSession {
public:
    SerialSession();  // waits for the line
    SerialSession(const SerialSession&) = delete;
    SerialSession& operator=(const SerialSession&) = delete;

    // Makes the line open for that port ("COM<n>") and speed, reusing it when nothing
    // changed; pauses pauseMs around a reopen. false when it could not be opened.
    bool EnsureOpen(const std::string& portName, int baudRate, int pauseMs);
    bool IsOpenFor(const std::string& portName, int baudRate) const;
    bool IsOpen() const;
    // "COM3 9600": the port and speed the line is set for.
    std::string Describe() const;

    // Writes the frames, each followed by a pause of half the receive time-out (it paces
    // the card), then reads the reply and judges it (0..3). Nothing when the last frame
    // could not be written.
    std::optional<int> Exchange(FrameSpan frames);

    // Closes the line and forgets its port: the next use opens it afresh.
    void Disconnect();

private:
    std::unique_lock<std::mutex> hold_;
};

// Comm time-outs derived from the read time-out t (ms).
platform::SerialTimeouts SerialTimeoutsFor(int readTimeOutMs);

// What tests look at; not for the library's own use.
struct SerialSessionProbe {
    std::string portName;
    int baudRate = 0;
    bool open = false;
    int opens = 0;  // successful opens since load
};
SerialSessionProbe ProbeSerialSessionForTest();

}  // namespace tavex
