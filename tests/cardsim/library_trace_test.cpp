// SPDX-License-Identifier: Apache-2.0
// The library's trace callback on every line: what it is told was written is what the
// virtual card read, frame for frame and value for value; what it is told was read is the
// card's answer, judged as the call judged it; attempts, time-outs and the result come
// with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_process.h"
#include "core/settings.h"
#include "framereader/answer_reading.h"
#include "framereader/frame_reading.h"
#include "framereader/json.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/card_registry.h"

namespace tavex {
namespace {

using cardsim::test::CardSimProcess;
using framereader::Json;

// Each case names a port of its own: the one serial line stays open on the port it was
// last used for, and an earlier case's card is gone.
int comPort = 20;

struct Seen {
    int kind, line, attempt, milliseconds, result;
    std::string peer, note;
    std::vector<std::uint8_t> bytes;
};

void TAVEX_CALL Record(const TavexTraceEvent* event, void* context) {
    auto* seen = static_cast<std::vector<Seen>*>(context);
    seen->push_back({event->kind, event->line, event->attempt, event->milliseconds, event->result, event->peer,
                     event->note, std::vector<std::uint8_t>(event->bytes, event->bytes + event->length)});
}

// The fields the frame reader finds in each whole frame of `bytes`.
std::vector<Json> FieldsOf(const std::vector<std::uint8_t>& bytes) {
    framereader::FrameSplitter splitter;
    std::vector<framereader::SplitItem> items;
    splitter.Feed(bytes.data(), bytes.size(), items);
    std::vector<Json> fields;
    for (const auto& item : items) {
        if (!item.isError) fields.push_back(framereader::ReadFrame(item.form, item.bytes).fields);
    }
    return fields;
}

bool WaitForCard(const std::string& ip) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!CardRegistry::Instance().FindCard(ip)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct LineCase {
    const char* name;
    std::vector<std::string> cardArgs;
    std::function<bool(CardSimProcess&, const std::string& ip)> prepare;
    std::function<int(const std::string& ip)> call;
    int line;          // TAVEX_LINE_...
    const char* peer;  // a piece of the peer text ("{ip}" for the card's address)
    bool serial;       // answers judged as on a serial line
    int result;
};

bool MapTty(CardSimProcess& card, const std::string&) {
    return MapComPort(comPort, (card.dir() + "/tty").c_str()) == 0;
}
bool Nothing(CardSimProcess&, const std::string&) { return true; }

std::vector<LineCase> LineCases() {
    return {
        {"udp",
         {"--listen"},
         Nothing,
         [](const std::string& ip) { return SendCoordinateText_Net("AB", ip.c_str(), 1, 16, 8, 1, 2, 3); },
         TAVEX_LINE_UDP,
         "{ip}:8800",
         false,
         0},
        {"tcp",
         {"--listen"},
         Nothing,
         [](const std::string& ip) { return SendCollectionData_Net("2015", ip.c_str(), 2, 41, 1, 1, 1); },
         TAVEX_LINE_TCP,
         "{ip}:8900",
         false,
         0},
        {"server",
         {"--connect", "{server}"},
         [](CardSimProcess&, const std::string& ip) {
             return OpenServer(test::TestServerPort()) == 0 && WaitForCard(ip);
         },
         [](const std::string& ip) { return PlayShowPage_Net(ip.c_str(), 3, 3); },
         TAVEX_LINE_SERVER,
         "{ip}",
         false,
         0},
        {"RS232",
         {"--serial", "--link", "{dir}/tty"},
         MapTty,
         [](const std::string&) {
             return SendInternalText_Com("AB", "1", 1, comPort, 9600, 192, 64, 5, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0);
         },
         TAVEX_LINE_SERIAL,
         "COM",
         true,
         0},
        {"RS485",
         {"--serial", "--link", "{dir}/tty"},
         MapTty,
         [](const std::string&) { return RelaySwitch_Com("1", 2, comPort, 9600, 2, 1); },
         TAVEX_LINE_SERIAL,
         "COM",
         true,
         0},
        {"calling service",
         {"--serial", "--link", "{dir}/tty"},
         [](CardSimProcess& card, const std::string& ip) {
             return MapTty(card, ip) && chdir(card.dir().c_str()) == 0 &&
                    OpenConnection("LED", 1, comPort, 9600, 0, 1000, 0) == 0 && InitLED(2, 0, 0, 192, 16, 1, 12) == 0;
         },
         [](const std::string&) { return SendStrToLed(2, 1, "", 0, 0, "ABC"); },
         TAVEX_LINE_CALLING,
         "COM",
         true,
         0},
        {"silent UDP card",
         {"--listen", "--reply", "silent"},
         Nothing,
         [](const std::string& ip) { return StartPlay_Net(ip.c_str(), 1); },
         TAVEX_LINE_UDP,
         "{ip}:8800",
         false,
         2},
    };
}

TEST(Trace, TellsWhatEveryLineCarries) {
    for (const LineCase& c : LineCases()) {
        ++comPort;
        ResetSettings();
        SetTimeOut(300, 300);
        const std::string ip = test::TestAddress();
        std::vector<std::string> args = {"--address", ip};
        for (std::string a : c.cardArgs) {
            const auto at = a.find("{server}");
            if (at != std::string::npos) a.replace(at, 8, "127.0.0.1:" + std::to_string(test::TestServerPort()));
            args.push_back(a);
        }
        CardSimProcess card(args);
        ASSERT_TRUE(card.WaitReady()) << c.name << ": " << card.output();
        ASSERT_TRUE(c.prepare(card, ip)) << c.name;

        std::vector<Seen> seen;
        SetTraceCallback(&Record, &seen);
        const int result = c.call(ip);
        SetTraceCallback(nullptr, nullptr);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(c.call(ip), c.result) << c.name << ": untraced";  // off again: nothing more is told
        if (c.line == TAVEX_LINE_CALLING) CloseConnection();
        if (c.line == TAVEX_LINE_SERVER) CloseServer();

        ASSERT_FALSE(seen.empty()) << c.name;
        std::string peer = c.peer;
        if (const auto at = peer.find("{ip}"); at != std::string::npos) peer.replace(at, 4, ip);
        std::vector<Json> written;
        std::vector<framereader::AnswerReading> answers;
        int attempts = 0, timeOuts = 0;
        for (const Seen& s : seen) {
            EXPECT_EQ(s.line, c.line) << c.name;
            EXPECT_NE(s.peer.find(peer), std::string::npos) << c.name << ": " << s.peer;
            if (s.kind == TAVEX_TRACE_ATTEMPT) ++attempts;
            if (s.kind == TAVEX_TRACE_TIMED_OUT) {
                ++timeOuts;
                EXPECT_EQ(s.milliseconds, 300) << c.name;
            }
            if (s.kind == TAVEX_TRACE_WRITTEN) {
                EXPECT_GE(s.attempt, 1) << c.name << ": bytes written before an attempt began";
                for (Json& f : FieldsOf(s.bytes)) written.push_back(std::move(f));
            }
            // What the card says first on a TCP connection is no answer.
            if (s.kind == TAVEX_TRACE_READ && s.note.empty()) {
                answers.push_back(framereader::ReadAnswer(
                    s.bytes, c.serial ? framereader::LineKind::Serial : framereader::LineKind::Network));
            }
        }
        EXPECT_EQ(seen.back().kind, TAVEX_TRACE_RESULT) << c.name;
        EXPECT_EQ(seen.back().result, result) << c.name;
        EXPECT_EQ(attempts, 1) << c.name;
        EXPECT_EQ(timeOuts, c.result == 2 ? 1 : 0) << c.name;

        // The frames written are those the card read, value for value; once each, since
        // the second call went untraced.
        std::vector<Json> read;
        for (const std::string& line : card.EventLines()) {
            const Json event = Json::parse(line, nullptr, false);
            if (event.value("event", "") == "frame") read.push_back(event.at("fields"));
        }
        ASSERT_EQ(read.size(), 2 * written.size()) << c.name;
        for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], read[i]) << c.name << ", frame " << i;
        if (c.result == 0) {
            ASSERT_EQ(answers.size(), 1u) << c.name;
            EXPECT_EQ(answers[0].result, result) << c.name << ": " << answers[0].summary;
        } else {
            EXPECT_TRUE(answers.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace tavex
