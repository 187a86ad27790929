// SPDX-License-Identifier: Apache-2.0
#include "calling/call_log.h"

#include <cstdio>
#include <system_error>

namespace tavex {
namespace {

std::string TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string TimeStamp(const platform::LocalTime& time) {
    return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

// A clock that cannot be read still leaves a dated entry rather than none.
platform::LocalTime ReadClock() {
    if (auto now = platform::local_time_now()) return *now;
    return platform::LocalTime{0, 0, 0, 0, 0, 0, 0};
}

}  // namespace

std::string CallLogFileName(const platform::LocalTime& date) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "CallingService%04d%02d%02d.log", date.year, date.month, date.day);
    return buffer;
}

std::string FormatCallLogEntry(const platform::LocalTime& time, std::string_view name, std::string_view text) {
    const std::string stamp = TimeStamp(time);
    std::string entry;
    entry.reserve(2 * stamp.size() + name.size() + text.size() + 64);
    entry.append(stamp).append("    --------------------").append(name);
    entry.append("--------------------\r\n");
    entry.append(stamp).append("    ").append(text).append("\r\n");
    return entry;
}

std::string LogU(std::int32_t value) { return std::to_string(static_cast<std::uint32_t>(value)); }

std::string LogS(std::int32_t value) { return std::to_string(value); }

std::string LogS8(std::int32_t value) {
    return std::to_string(static_cast<int>(static_cast<std::int8_t>(value & 0xFF)));
}

void WriteCallLogAt(const std::filesystem::path& workingDirectory, const platform::LocalTime& date,
                    const platform::LocalTime& time, std::string_view name, std::string_view text) noexcept {
    try {
        const std::filesystem::path directory = workingDirectory / "cs_logs";
        std::error_code ignored;
        if (!std::filesystem::is_directory(directory, ignored)) {
            std::filesystem::create_directory(directory, ignored);
        }
        const std::string entry = FormatCallLogEntry(time, name, text);
        // Written as bytes, so CR LF reaches the file as two bytes on every system; a FIFO
        // or device at the file's place drops the entry instead of blocking the call.
        platform::append_to_regular_file(directory / CallLogFileName(date), entry);
    } catch (...) {
        // The log is a record, not part of the call: a lost entry must not fail it.
    }
}

void WriteCallLog(std::string_view name, std::string_view text) noexcept {
    try {
        std::error_code error;
        const std::filesystem::path workingDirectory = std::filesystem::current_path(error);
        if (error) return;
        const platform::LocalTime date = ReadClock();
        const platform::LocalTime time = ReadClock();
        WriteCallLogAt(workingDirectory, date, time, name, text);
    } catch (...) {
    }
}

}  // namespace tavex
