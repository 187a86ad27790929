// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the calling-service tests: a private working directory per test (the
// call log lands there), a pseudo-terminal standing in for the window displays' serial
// line, and readers for the frames written and the log entries.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calling/calling_service.h"
#include "calling/voice_module.h"
#include "core/com_port_map.h"
#include "core/settings.h"
#include "tavex.h"

namespace tavex::calling_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Changes into a fresh temporary directory for the lifetime of the object.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory() {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "tavex-calling-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// A pseudo-terminal pair: the library opens the slave by path, the test plays the
// displays on the master.
class Pty {
public:
    Pty() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        slavePath_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close(master_);
        close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    // Puts a reply where the library's next read finds it.
    void Reply(const Bytes& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // One window frame: its length field tells how many bytes belong to it. Empty when
    // nothing arrives within the deadline.
    Bytes ReadFrame(int deadlineMs = 2000) {
        Bytes frame = ReadExactly(4, deadlineMs);
        if (frame.size() < 4) return frame;
        const std::size_t total = ((std::size_t{frame[2]} << 8) | frame[3]) + 2;
        if (total > 4) {
            Bytes rest = ReadExactly(total - 4, deadlineMs);
            frame.insert(frame.end(), rest.begin(), rest.end());
        }
        return frame;
    }

    // True when no byte arrives within a short wait (a sent frame is long there by then).
    bool Silent(int waitMs = 50) {
        pollfd fd{master_, POLLIN, 0};
        return poll(&fd, 1, waitMs) <= 0 || (fd.revents & POLLIN) == 0;
    }

private:
    Bytes ReadExactly(std::size_t count, int deadlineMs) {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (bytes.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buffer[4096];
            const ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got <= 0) continue;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up between the library's opens
    std::string slavePath_;
};

struct LogEntry {
    std::string name;
    std::string text;
    bool operator==(const LogEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogEntry& entry) {
    return out << "{" << entry.name << " | " << entry.text << "}";
}

// Every byte the log files under <directory>/cs_logs hold, files in name order.
inline std::string ReadLogBytes(const std::filesystem::path& directory = std::filesystem::current_path()) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory / "cs_logs", error)) {
        files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

inline bool IsTimeStamp(std::string_view s) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// The entries of the log, each checked against the two-line layout; a malformed entry
// fails the test.
inline std::vector<LogEntry> ReadLogEntries() {
    const std::string bytes = ReadLogBytes();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log ends without CR LF";
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    std::vector<LogEntry> entries;
    const std::string rule(20, '-');
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& head = lines[i];
        const std::string& body = lines[i + 1];
        EXPECT_TRUE(IsTimeStamp(head.substr(0, 8))) << head;
        EXPECT_TRUE(IsTimeStamp(body.substr(0, 8))) << body;
        EXPECT_EQ(head.substr(8, 24), "    " + rule) << head;
        EXPECT_GE(head.size(), 52u);
        EXPECT_EQ(head.substr(head.size() - 20), rule) << head;
        EXPECT_EQ(body.substr(8, 4), "    ") << body;
        entries.push_back({head.substr(32, head.size() - 52), body.size() > 12 ? body.substr(12) : ""});
    }
    EXPECT_EQ(lines.size() % 2, 0u) << "an entry has only one line";
    return entries;
}

inline std::vector<std::string> EntryNames(const std::vector<LogEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

inline std::uint8_t XorOf(const Bytes& frame, std::size_t from, std::size_t to) {
    std::uint8_t check = 0;
    for (std::size_t i = from; i < to; ++i) check ^= frame[i];
    return check;
}

// Every test gets its own working directory, its own pseudo-terminal on COM61, a closed
// line, no voice module and the family's load-time state.
class CallingTest : public ::testing::Test {
protected:
    static constexpr int kPort = 61;
    static constexpr int kMissingPort = 62;  // mapped to a device that does not exist

    void SetUp() override {
        ResetSettings();
        SetReceiveTimeOutValue(10);
        MapComPortTo(kPort, pty_.slavePath());
        MapComPortTo(kMissingPort, "/nonexistent/tavex-tty");
        CloseConnection();
        std::filesystem::remove_all("cs_logs");
        CallingService() = CallingServiceState{};
    }

    void TearDown() override {
        CloseConnection();
        MapComPortTo(kPort, "");
        MapComPortTo(kMissingPort, "");
        CallingService() = CallingServiceState{};
        ResetSettings();
    }

    void OpenLine() { ASSERT_EQ(OpenConnection("QW-1", 1, kPort, 9600, 0, 100, 0), 0); }

    // Log entries written since the last call.
    std::vector<LogEntry> NewEntries() {
        std::vector<LogEntry> all = ReadLogEntries();
        std::vector<LogEntry> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return fresh;
    }

    ScopedWorkingDirectory workDir_;
    Pty pty_;
    std::size_t seen_ = 0;
};

}  // namespace tavex::calling_test
