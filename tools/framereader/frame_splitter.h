// SPDX-License-Identifier: Apache-2.0
// Cuts a byte stream (a TCP connection, a serial line, or UDP datagrams of one sender)
// into the frames a card can receive. A stream may carry a partial frame or several
// frames at once; bytes that cannot start a frame are skipped up to the next possible
// frame start, so one bad byte never loses the frames after it. A run of such bytes is
// reported once, however it was cut into reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framereader {

enum class FrameForm {
    Standard,     // FE 5C 4B 89, length 32-bit LE at 4
    Rs485,        // FE 98 L(2) 97 code ...           (addressed RS485 frame)
    Rs485Voice,   // FE addr L(2) 99 73 ...           (short RS485 voice frame)
    BarContent,   // FE addr L(2) 97 49 FF 55 ...     (bar-screen text)
    BarSettings,  // FE 01 00 11 97 48 ...            (bar-screen settings, 19 bytes)
};

const char* FormName(FrameForm form);

inline constexpr std::size_t kMaxFrameBytes = 3000;

struct SplitItem {
    bool isError = false;
    FrameForm form = FrameForm::Standard;  // frames only
    std::vector<std::uint8_t> bytes;       // the frame, or the bytes given up
    std::string error;                     // "bad magic", "bad length", "truncated"
    std::string detail;
};

class FrameSplitter {
public:
    void Feed(const std::uint8_t* data, std::size_t count, std::vector<SplitItem>& out);
    // Gives up what is left (end of stream, or the sender fell silent mid-frame).
    void Flush(std::vector<SplitItem>& out);
    // Bytes of an unfinished frame.
    std::size_t Pending() const { return buffer_.size() - start_; }
    // Something is waiting for more bytes or for its report.
    bool Waiting() const { return Pending() > 0 || skipped_ > 0; }

private:
    void Skip(const std::uint8_t* bytes, std::size_t count);
    void ReportSkipped(std::vector<SplitItem>& out);
    void Compact();

    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    std::size_t skipped_ = 0;           // bytes of the current run that fit no frame
    std::vector<std::uint8_t> sample_;  // its first bytes, for the report
    bool skipQuietly_ = false;          // the run follows a reported bad length
};

}  // namespace framereader
