// SPDX-License-Identifier: Apache-2.0
// The calling-service family's record of every call: one file per day under
// <working directory>/cs_logs, two CR LF lines per entry. Writing never fails towards
// the caller; an entry that cannot be written is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tavex {

// The library's own Chinese words, as the GBK bytes the log carries.
inline constexpr std::string_view kWindowCountEntry = "\xB4\xB0\xBF\xDA\xCA\xFD";  // 窗口数
inline constexpr std::string_view kFullWidthColon = "\xA3\xBA";                    // ：

// Appends one entry (name and text as byte strings, written unchanged) to today's file
// under the current working directory.
void WriteCallLog(std::string_view name, std::string_view text) noexcept;

// The same with the working directory and both clock readings given, so the file's
// place, name and contents can be checked exactly.
void WriteCallLogAt(const std::filesystem::path& workingDirectory, const platform::LocalTime& date,
                    const platform::LocalTime& time, std::string_view name, std::string_view text) noexcept;

// "CallingService%Y%m%d.log"
std::string CallLogFileName(const platform::LocalTime& date);

// The two lines of one entry, CR LF after each.
std::string FormatCallLogEntry(const platform::LocalTime& time, std::string_view name, std::string_view text);

// Number forms of the entry texts: U unsigned 32-bit, S signed 32-bit, S8 the signed low
// eight bits.
std::string LogU(std::int32_t value);
std::string LogS(std::int32_t value);
std::string LogS8(std::int32_t value);

// A caller's text, or an empty one in place of a null pointer.
inline std::string_view LogText(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace tavex
