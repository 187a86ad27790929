// SPDX-License-Identifier: Apache-2.0
// Helpers the payload readers share: a bounds-checked reader and text display.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "framereader/frame_reading.h"

namespace framereader {

// Raised when a payload ends before a field; turned into an error of the reading.
struct PayloadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool done() const { return pos_ >= bytes_.size(); }
    std::uint8_t peek(std::size_t ahead = 0) const {
        need(ahead + 1);
        return bytes_[pos_ + ahead];
    }

    std::uint8_t u8() {
        need(1);
        return bytes_[pos_++];
    }
    unsigned le16() {
        const unsigned lo = u8();
        return lo | (u8() << 8);
    }
    unsigned be16() {
        const unsigned hi = u8();
        return (hi << 8) | u8();
    }
    std::uint32_t le32() {
        const std::uint32_t lo = le16();
        return lo | (static_cast<std::uint32_t>(le16()) << 16);
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        need(count);
        auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }
    std::string text(std::size_t count) {
        auto part = take(count);
        return std::string(part.begin(), part.end());
    }
    std::span<const std::uint8_t> rest() { return take(left()); }

private:
    void need(std::size_t count) const {
        if (count > left()) {
            throw PayloadError("payload ends after " + std::to_string(bytes_.size()) + " bytes, field at " +
                               std::to_string(pos_) + " needs " + std::to_string(count));
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Adds "text" (UTF-8) and, when it holds anything but printable ASCII, "text_gbk" (hex).
void PutText(Json& fields, const char* key, std::span<const std::uint8_t> bytes);
std::string TextOf(std::span<const std::uint8_t> bytes);  // UTF-8 for summaries

// Records a check; a failed one becomes an error of the reading.
void Check(FrameReading& d, const char* name, bool held, const std::string& failure);

// The payload readers, one per command family. Each reads `payload` into `d`.
void ReadDeviceControl(std::uint8_t command, std::span<const std::uint8_t> payload, FrameReading& d);
void ReadContentRecords(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadCollectedData(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadVoice(std::span<const std::uint8_t> payload, bool withTrailer, FrameReading& d);
void ReadLineUp(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadClockCheck(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadBinaryClock(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadGreeting(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadCoordinateText(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadProgramIndex(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadPlayImageGroup(std::span<const std::uint8_t> payload, FrameReading& d);
void ReadMultimedia(std::uint8_t command, std::span<const std::uint8_t> payload, FrameReading& d);

// Frame forms.
void ReadStandardFrame(std::span<const std::uint8_t> frame, FrameReading& d);
void ReadRs485Frame(std::span<const std::uint8_t> frame, FrameReading& d);
void ReadRs485VoiceFrame(std::span<const std::uint8_t> frame, FrameReading& d);
void ReadBarContentFrame(std::span<const std::uint8_t> frame, FrameReading& d);
void ReadBarSettingsFrame(std::span<const std::uint8_t> frame, FrameReading& d);

}  // namespace framereader
