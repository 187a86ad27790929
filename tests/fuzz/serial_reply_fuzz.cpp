// A serial reply comes in as one or more reads of the line. The real SerialPort (its
// ReadReply with the read-on rule and the judgement) runs here on a scripted device, so
// any bytes in any cut are tried without a line or its time-outs.
//
// Input: one byte of flags (bit 0: the error query fails), then a script of reads, each
// a control byte:
//   0x00..0x7F  a read that brings (c + 1) bytes that follow (fewer at the end of the
//               input); a read asks for at most what fits the reply buffer, the rest of
//               the piece comes with the next read
//   0x80..0xFE  a read that times out with nothing
//   0xFF        a read that fails
// After the script every read times out with nothing.
//
// What must hold: a failed first read gives 2; otherwise the result is the serial
// judgement of exactly the bytes that came; reading goes on only while the reply
// announces more than has come and never past the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"
#include "transport/serial_port.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Read {
    int result;  // bytes, 0 nothing, -1 failure
    std::vector<std::uint8_t> bytes;
};

struct Line {
    bool queryFails = false;
    std::vector<Read> reads;
    std::size_t next = 0;
    std::size_t offset = 0;  // bytes of reads[next] already handed out
    std::vector<std::uint8_t> delivered;
    std::vector<std::size_t> afterData;  // bytes delivered after each read that brought some
    std::vector<int> results;            // what each read returned
};

Line* g_line = nullptr;

class ScriptedDevice : public tavex::platform::SerialDevice {
public:
    bool set_queue_sizes(int, int) override { return true; }
    bool configure_line(int) override { return true; }
    bool set_timeouts(const tavex::platform::SerialTimeouts&) override { return true; }
    void purge(bool, bool, bool, bool) override {}
    tavex::platform::LineErrors clear_errors() override {
        return {.queried = !(g_line && g_line->queryFails), .hadErrors = false};
    }
    int read(std::uint8_t* buffer, std::size_t capacity) override {
        Line& line = *g_line;
        Check(capacity > 0 && capacity <= tavex::kSerialReplyBuffer);
        Check(line.delivered.size() + capacity == tavex::kSerialReplyBuffer);
        Check(line.results.size() < 10000);
        int result = 0;
        if (line.next < line.reads.size()) {
            const Read& read = line.reads[line.next];
            if (read.result <= 0) {
                result = read.result;
                ++line.next;
            } else {
                const std::size_t count = std::min(capacity, read.bytes.size() - line.offset);
                std::memcpy(buffer, read.bytes.data() + line.offset, count);
                line.delivered.insert(line.delivered.end(), read.bytes.begin() + static_cast<std::ptrdiff_t>(line.offset),
                                      read.bytes.begin() + static_cast<std::ptrdiff_t>(line.offset + count));
                line.offset += count;
                if (line.offset == read.bytes.size()) {
                    ++line.next;
                    line.offset = 0;
                }
                result = static_cast<int>(count);
                line.afterData.push_back(line.delivered.size());
            }
        }
        line.results.push_back(result);
        return result;
    }
    bool write(const std::uint8_t*, std::size_t) override { return true; }
};

}  // namespace

namespace tavex::platform {

std::unique_ptr<SerialDevice> open_serial_device(const std::string&) { return std::make_unique<ScriptedDevice>(); }
std::string default_serial_device(int portNumber) { return "scripted" + std::to_string(portNumber); }
void sleep_ms(int) {}

}  // namespace tavex::platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Line line;
    line.queryFails = data[0] & 1;
    for (std::size_t i = 1; i < size;) {
        const std::uint8_t step = data[i++];
        if (step < 0x80) {
            const std::size_t count = std::min<std::size_t>(step + 1u, size - i);
            if (count > 0) line.reads.push_back({1, std::vector<std::uint8_t>(data + i, data + i + count)});
            i += count;
        } else {
            line.reads.push_back({step == 0xFF ? -1 : 0, {}});
        }
    }
    g_line = &line;

    auto& port = tavex::SerialPort::Instance();
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(port.Lock());
        Check(port.EnsureOpen("COM1", 9600, 0));
        result = port.ReadReply();
    }

    const std::size_t got = line.delivered.size();
    Check(!line.results.empty() && got <= tavex::kSerialReplyBuffer);
    if (line.results.front() < 0) {
        Check(result == tavex::SendResult::NoReply);
    } else {
        Check(result == tavex::JudgeComReply(std::span(line.delivered.data(), got)));
    }

    const auto complete = [&](std::size_t n) {
        const auto expected = tavex::ExpectedReplyLength(std::span(line.delivered.data(), n));
        return n == tavex::kSerialReplyBuffer || (expected && n >= *expected);
    };
    // A read that brought data is followed by another exactly when the reply is still short.
    const bool lastBroughtData = line.results.back() > 0;
    for (std::size_t k = 0; k + 1 < line.afterData.size(); ++k) Check(!complete(line.afterData[k]));
    if (!line.afterData.empty()) Check(complete(line.afterData.back()) == lastBroughtData);
    g_line = nullptr;
    return 0;
}
