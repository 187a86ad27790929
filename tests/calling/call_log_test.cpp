// SPDX-License-Identifier: Apache-2.0
#include "calling/call_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "calling_fixture.h"

namespace tavex::calling_test {
namespace {

// Checks the call log at two levels: formatting functions that turn fixed values into strings,
// then file writes whose raw bytes are read back. WriteCallLogAt takes directory, date and time as
// arguments, so file name and time stamps are predictable, while WriteCallLog takes them from the
// working directory and the clock. The file tests share a fixture that moves into a fresh
// temporary directory, so the cs_logs entry they create or block belongs to one test alone.
constexpr platform::LocalTime kDate{2024, 3, 5, 2, 23, 59, 58};
// Differs from kDate in both day and clock time, so swapped date and time arguments show up: an
// entry written with both must land in the 20240305 file yet carry 09:05:07. The single-digit
// hour, minute and second also exercise zero padding.
constexpr platform::LocalTime kTime{2024, 3, 6, 3, 9, 5, 7};

const std::string kRule(20, '-');

TEST(CallLogFormat, EntryIsTwoCrLfLinesWithTimeStamps) {
    EXPECT_EQ(FormatCallLogEntry(kTime, "OpenConnection", "DeviceModel: X"),
              "09:05:07    " + kRule + "OpenConnection" + kRule + "\r\n09:05:07    DeviceModel: X\r\n");
    // An empty text still gives its line: time stamp, four spaces, CR LF.
    EXPECT_EQ(FormatCallLogEntry(kTime, "Close", ""),
              "09:05:07    " + kRule + "Close" + kRule + "\r\n09:05:07    \r\n");
}

TEST(CallLogFormat, FileNameCarriesTheDate) {
    EXPECT_EQ(CallLogFileName(kDate), "CallingService20240305.log");
    EXPECT_EQ(CallLogFileName(platform::LocalTime{2031, 12, 31, 0, 0, 0, 0}), "CallingService20311231.log");
}

TEST(CallLogFormat, NumberForms) {
    struct Case {
        std::int32_t value;
        const char* u;
        const char* s;
        const char* s8;
    };
    // LogU reads the 32 bits as unsigned, LogS as signed, and LogS8 keeps just the low byte as a
    // signed value. For example, -129 is 0xFFFFFF7F, whose low byte 0x7F gives 127, and INT32_MIN
    // ends in 0x00 and gives 0.
    const Case cases[] = {
        {0, "0", "0", "0"},
        {-1, "4294967295", "-1", "-1"},
        {127, "127", "127", "127"},
        {128, "128", "128", "-128"},
        {255, "255", "255", "-1"},
        {-129, "4294967167", "-129", "127"},
        {INT32_MIN, "2147483648", "-2147483648", "0"},
        {INT32_MAX, "2147483647", "2147483647", "-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogU(c.value), c.u) << c.value;
        EXPECT_EQ(LogS(c.value), c.s) << c.value;
        EXPECT_EQ(LogS8(c.value), c.s8) << c.value;
    }
}

TEST(CallLogFormat, OwnWordsAreGbkBytes) {
    EXPECT_EQ(BytesOf(kWindowCountEntry), B({0xB4, 0xB0, 0xBF, 0xDA, 0xCA, 0xFD}));
    EXPECT_EQ(BytesOf(kFullWidthColon), B({0xA3, 0xBA}));
}

class CallLogFileTest : public ::testing::Test {
protected:
    // The name is tied to kDate, so a test that writes under another date has to build its own
    // path.
    std::filesystem::path LogPath() const { return workDir_.path() / "cs_logs" / "CallingService20240305.log"; }
    std::string FileBytes() const {
        // Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(LogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ScopedWorkingDirectory workDir_;
};

TEST_F(CallLogFileTest, CreatesDirectoryAndAppendsEntriesUnchanged) {
    // The percent sequences would come out changed if the text were ever used as a printf format.
    WriteCallLogAt(workDir_.path(), kDate, kTime, "SendStrToLed", "PcString: 100% %s %d %n");
    // Caller bytes, GBK included, pass through untouched.
    WriteCallLogAt(workDir_.path(), kDate, kTime, kWindowCountEntry, "\xB2\xE2\xCA\xD4");

    EXPECT_TRUE(std::filesystem::is_directory(workDir_.path() / "cs_logs"));
    EXPECT_EQ(FileBytes(), "09:05:07    " + kRule + "SendStrToLed" + kRule + "\r\n" +
                               "09:05:07    PcString: 100% %s %d %n\r\n" + "09:05:07    " + kRule +
                               "\xB4\xB0\xBF\xDA\xCA\xFD" + kRule + "\r\n" + "09:05:07    \xB2\xE2\xCA\xD4\r\n");
}

TEST_F(CallLogFileTest, ExistingFileIsAppendedToNeverTruncated) {
    std::filesystem::create_directory(workDir_.path() / "cs_logs");
    { std::ofstream(LogPath(), std::ios::binary) << "earlier\r\n"; }
    // The stream above is a temporary, closed at the end of its statement, so "earlier" is on disk
    // before this append.
    WriteCallLogAt(workDir_.path(), kDate, kTime, "ClearLED", "LedType: 2");
    EXPECT_EQ(FileBytes(), "earlier\r\n09:05:07    " + kRule + "ClearLED" + kRule + "\r\n09:05:07    LedType: 2\r\n");
}

TEST_F(CallLogFileTest, EachDayHasItsOwnFile) {
    WriteCallLogAt(workDir_.path(), kDate, kTime, "A", "1");
    // Both entries use the same kTime; the date argument alone picks the file.
    WriteCallLogAt(workDir_.path(), platform::LocalTime{2024, 3, 6, 3, 0, 0, 1}, kTime, "B", "2");
    EXPECT_TRUE(std::filesystem::exists(workDir_.path() / "cs_logs" / "CallingService20240305.log"));
    EXPECT_TRUE(std::filesystem::exists(workDir_.path() / "cs_logs" / "CallingService20240306.log"));
}

TEST_F(CallLogFileTest, WritesUnderTheCurrentWorkingDirectoryWithTodaysDate) {
    const auto before = platform::local_time_now();
    WriteCallLog("GetDeviceStatus", "DeviceStatus: ok");
    const auto after = platform::local_time_now();
    // Both readings are dereferenced below, so an empty one has to stop the test here.
    ASSERT_TRUE(before && after);
    // Around midnight the entry may carry either day.
    const bool found = std::filesystem::exists(workDir_.path() / "cs_logs" / CallLogFileName(*before)) ||
                       std::filesystem::exists(workDir_.path() / "cs_logs" / CallLogFileName(*after));
    EXPECT_TRUE(found);
    const std::vector<LogEntry> entries = ReadLogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (LogEntry{"GetDeviceStatus", "DeviceStatus: ok"}));
}

TEST_F(CallLogFileTest, UnwritablePlaceDropsTheEntryQuietly) {
    // A regular file where the directory belongs: nothing can be created under it, not
    // even by root.
    { std::ofstream(workDir_.path() / "cs_logs") << "not a directory"; }
    WriteCallLog("OpenConnection", "x");
    WriteCallLogAt(workDir_.path(), kDate, kTime, "OpenConnection", "x");
    // The writes report nothing back, so the evidence is that no exception escaped and the
    // blocking file is still a file.
    EXPECT_TRUE(std::filesystem::is_regular_file(workDir_.path() / "cs_logs"));
}

}  // namespace
}  // namespace tavex::calling_test
