// SPDX-License-Identifier: Apache-2.0
// Clock texts: the clock check (0x63, "1#" + 16 digits + "#"), the binary clock of the
// RS485 clock check, and the server greeting (0x62, "1#" + 16 digits + "#050#").
#include <cstdio>

#include "framereader/payload_reader.h"

namespace framereader {
namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct Clock {
    int year, month, day, weekday, hour, minute, second;
};

std::string Format(const Clock& c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buffer;
}

// Checks the ranges and that the day of the week fits the date.
void CheckClock(const Clock& c, FrameReading& d) {
    const bool ranges = c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.weekday >= 0 &&
                        c.weekday <= 6 && c.hour <= 23 && c.minute <= 59 && c.second <= 59;
    Check(d, "clock", ranges, "clock value out of range: " + Format(c));
    if (!ranges) return;
    // Sakamoto's day-of-the-week rule, 0 = Sunday.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = c.month < 3 ? c.year - 1 : c.year;
    const int weekday = (y + y / 4 - y / 100 + y / 400 + t[c.month - 1] + c.day) % 7;
    Check(d, "weekday", weekday == c.weekday,
          "day of the week " + std::to_string(c.weekday) + " does not fit " + Format(c) + " (" + kWeekdays[weekday] +
              ")");
}

// "1#" + 16 digits, then `ending`.
bool ReadClockText(std::span<const std::uint8_t> payload, const std::string& ending, Clock& c, FrameReading& d) {
    const std::string text(payload.begin(), payload.end());
    const bool shape = text.size() == 18 + ending.size() && text.compare(0, 2, "1#") == 0 &&
                       text.compare(18, std::string::npos, ending) == 0;
    bool digits = shape;
    for (std::size_t i = 2; digits && i < 18; ++i) digits = text[i] >= '0' && text[i] <= '9';
    Check(d, "clock text", shape && digits, "clock text \"" + TextOf(payload) + "\" is not 1#<16 digits>" + ending);
    if (!shape || !digits) return false;
    auto num = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    c = {num(2, 4), num(6, 2), num(8, 2), num(10, 2), num(12, 2), num(14, 2), num(16, 2)};
    d.fields["digits"] = text.substr(2, 16);
    d.fields["clock"] = Format(c);
    d.fields["weekday"] = c.weekday;
    CheckClock(c, d);
    return true;
}

}  // namespace

void ReadClockCheck(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "clock check";
    Clock c{};
    if (!ReadClockText(payload, "#", c, d)) return;
    const std::string clock = Format(c);
    d.summary = "clock check: " + clock + " (" + kWeekdays[c.weekday] + ")";
}

void ReadBinaryClock(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "clock check";
    Reader r(payload);
    Clock c{};
    c.year = 2000 + r.u8();
    c.month = r.u8();
    c.day = r.u8();
    c.weekday = r.u8();
    c.hour = r.u8();
    c.minute = r.u8();
    c.second = r.u8();
    Check(d, "payload", r.done(), "binary clock longer than 7 bytes");
    d.fields["clock"] = Format(c);
    d.fields["weekday"] = c.weekday;
    CheckClock(c, d);
    const std::string clock = Format(c);
    d.summary = "clock check: " + clock +
                (c.weekday >= 0 && c.weekday <= 6 ? std::string(" (") + kWeekdays[c.weekday] + ")" : "");
}

void ReadGreeting(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "server greeting";
    Clock c{};
    if (!ReadClockText(payload, "#050#", c, d)) return;
    d.summary = "server greeting: host clock " + Format(c) + " (" + kWeekdays[c.weekday] + ")";
}

}  // namespace framereader
