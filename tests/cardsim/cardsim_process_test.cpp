// SPDX-License-Identifier: Apache-2.0
// The library against the virtual card running as a program: every line, every reply
// policy, broken input on the wire, start-up failures and the card-initiated line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/settings.h"
#include "images/bitmap_to_planes.h"
#include "protocol/reply_judgement.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"
#include "transport/card_registry.h"
#include "cardsim/cardsim_process.h"
#include "cardsim/card_model.h"

namespace cardsim {
namespace {

using tavex::test::Bytes;
using tavex::test::HexBytes;
using tavex::test::TestAddress;
using tavex::test::TestServerPort;
using test::CardSimProcess;

// The library keeps its settings for the whole process, so each test starts by resetting them;
// otherwise the time-outs or re-send count of one test would leak into the next. The reset comes
// first because it would undo the short time-outs set after it.
class CardSimProgram : public ::testing::Test {
protected:
    void SetUp() override {
        tavex::ResetSettings();
        SetTimeOut(40, 40);
    }

    const std::string ip_ = tavex::test::TestAddress();  // the card's address, the running test's own
};

// Counts the event lines that hold all the pieces, in any order, reading the file afresh on each
// call. Pieces are plain substrings: "delay":1 also matches "delay":16, so add a second piece
// where a number could be the start of a longer one.
std::size_t Count(const CardSimProcess& card, std::initializer_list<std::string> pieces) {
    return card.Events(pieces).size();
}

// Sends the same six device commands over each line and then works out from the calls how many
// events the card must have logged, so a change to the calls below has to be carried into the
// counts.
TEST_F(CardSimProgram, DeviceControlReachesTheCardOnEveryLine) {
    CardSimProcess card({"--address", ip_, "--listen", "--serial", "--link", "{dir}/tty"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const std::string link = card.dir() + "/tty";
    // The serial link exists only once the card has started, so the port is mapped after
    // WaitReady.
    ASSERT_EQ(MapComPort(7, link.c_str()), 0);
    const char* ip = ip_.c_str();

    // Mode 1 is UDP and mode 2 TCP. Six calls in each mode give the six frames counted for each
    // channel below.
    for (int mode : {1, 2}) {
        EXPECT_EQ(StartPlay_Net(ip, mode), 0) << mode;
        EXPECT_EQ(PlayShowPage_Net(ip, mode, 3), 0) << mode;
        EXPECT_EQ(RelaySwitch_Net(ip, mode, 2, 1), 0) << mode;
        EXPECT_EQ(RelayDelay_Net(ip, mode, 1, 16), 0) << mode;
        EXPECT_EQ(SetBright_Net(ip, mode, 0, 6), 0) << mode;
        EXPECT_EQ(StopPlay_Net(ip, mode), 0) << mode;
    }
    for (int line : {1, 2}) {
        const int offered = line == 2 ? 1 : 0;  // not on RS485: 1, nothing sent
        EXPECT_EQ(StartPlay_Com("1", line, 7, 9600), offered) << line;
        EXPECT_EQ(PlayShowPage_Com("1", line, 7, 9600, 4), 0) << line;
        EXPECT_EQ(RelaySwitch_Com("1", line, 7, 9600, 3, 2), 0) << line;
        EXPECT_EQ(RelayDelay_Com("1", line, 7, 9600, 8, 1), 0) << line;
        EXPECT_EQ(SetBright_Com("1", line, 7, 9600, 0, 7), offered) << line;
        EXPECT_EQ(StopPlay_Com("1", line, 7, 9600), offered) << line;
    }
    // An RS485 frame for another card goes unanswered.
    EXPECT_EQ(PlayShowPage_Com("2", 2, 7, 9600, 5), 1);

    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"udp\""}), 6u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"tcp\""}), 6u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"serial\"", "\"form\":\"standard\""}), 6u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"serial\"", "\"form\":\"rs485\""}), 3u);
    // The frame for address 2 is logged as ignored, not as a frame, which is why the RS485 count
    // above stays at three.
    EXPECT_EQ(Count(card, {"\"event\":\"ignored\"", "\"address\":\"2\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"error\""}), 0u);
    // Relay 8 was set once on each serial line, hence two. The network calls used delay 16, which
    // the last piece would match as well, but they went to relay 1.
    EXPECT_EQ(Count(card, {"\"name\":\"relay delay\"", "\"relay\":8", "\"delay\":1"}), 2u);
    // The start command byte for byte: the length field 13000000 is little-endian 0x13, that is
    // 19, and counts the whole frame from the first magic byte to the ffff trailer.
    EXPECT_EQ(Count(card, {"\"hex\":\"fe5c4b8913000000510000000000000000ffff\"", "\"channel\":\"udp\""}), 1u);

    const std::string state = CardSimProcess::ReadFile(card.state());
    // The state keeps the last value written: level 7 from the serial call replaces the 6 sent
    // over the network, and page 4 stands because page 5 went to another address. Relay 8 only
    // ever got a delay, so its state is null. Unlike the event log, this file has spaces after
    // colons and line breaks, which the pieces must repeat.
    for (const char* piece : {"\"screen\": \"off\"", "\"level\": 7", "\"page\": 4", "\"relay\": 3,\n      \"state\": 2",
                              "\"relay\": 8,\n      \"state\": null,\n      \"delay\": 1"}) {
        EXPECT_NE(state.find(piece), std::string::npos) << piece << "\n" << state;
    }
    EXPECT_EQ(card.Stop(), 0) << card.output();
    // Asks about the link itself without following it. A link left behind would point to a
    // terminal that is gone, and a plain exists() would then report false and hide it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Runs a table of calls against one card. Each entry must return 0 and add exactly one received
// event, whose line must hold all its pieces; the state file is checked once at the end.
TEST_F(CardSimProgram, EveryImmediateCommandIsDecodedAsSent) {
    CardSimProcess card({"--address", ip_, "--listen", "--serial", "--link", "{dir}/tty"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_EQ(MapComPort(9, (card.dir() + "/tty").c_str()), 0);
    const char* ip = ip_.c_str();
    const char* welcome = "\xBB\xB6\xD3\xAD\xB9\xE2\xC1\xD9";  // 欢迎光临 in GBK
    const struct {
        const char* what;
        std::function<int()> call;
        std::vector<std::string> pieces;  // of the one event the call leaves
    } cases[] = {
        {"internal text",
         [&] { return SendInternalText_Net("AB", ip, 1, 192, 64, 11, 1, 9, 1, 1, 3, 1, 3, 2, 0, 0); },
         {"\"uid\":\"000000011\"", "\"text\":\"AB\"", "\"width\":192", "\"colour_mode\":1", "\"option_digit\":2"}},
        {"internal text batch",
         [&] {
             // The last two arguments are the number of this text and how many the batch has. Both
             // calls together leave a single event, so the first must add none of its own.
             SendMulInternalText_Net("a", ip, 1, 64, 16, 12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 2);
             return SendMulInternalText_Net(welcome, ip, 1, 64, 16, 13, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 2);
         },
         {"\"name\":\"content batch\"", "\"text\":\"a\"", "\"text\":\"欢迎光临\"", "\"last\":true"}},
        {"a batch of 1708 bytes in two datagrams",
         [&] {
             const std::string long500(500, 'x');
             for (int i = 1; i < 3; ++i) {
                 SendMulInternalText_Net(long500.c_str(), ip, 1, 64, 16, 20 + i, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, i, 3);
             }
             return SendMulInternalText_Net(long500.c_str(), ip, 1, 64, 16, 23, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 3);
         },
         {"\"channel\":\"udp\"", "\"bytes\":1708", "\"uid\":\"000000021\"", "\"uid\":\"000000023\""}},
        {"collected data",
         [&] { return SendCollectionData_Net("2015", ip, 2, 41, 5, 2, 7); },
         {"\"type_no\":41", "\"text\":\"2015\"", "\"extra\":[5,2,7]"}},
        {"voice with tags",
         [&] { return PlayVoice2_Net(welcome, ip, "", 1, 3, 5, 1, 2); },
         {"\"forward_port\":3", "\"volume\":5", "\"sound_prefix\":1", "\"voice_tag\":2", "\"text\":\"欢迎光临\""}},
        {"line",
         [&] {
             // The literal is split because a hex escape takes in every hex digit after it:
             // written in one piece, \x1EB would swallow the B. The card reports the B behind the
             // 0x1E byte as a green run of its own.
             return SendLineUp_Net(
                 "A\x1E"
                 "B",
                 ip, 1, 3, 1, 10, 1);
         },
         {"\"window\":10", "\"stop_time\":3", "\"flash\":true", "\"colour\":\"green\",\"text\":\"B\""}},
        {"date and time",
         [&] { return SendDateTime_Net(ip, 1, 456, 0, 2, 3, 4, 5, 6, 7, 8, 1, 30, 100, 2, 0); },
         {"\"uid\":\"000000456\"", "\"layout\":[2,3,4,5,6,7,8,1,30,100]"}},
        {"clock check", [&] { return TimeCheck_Net(ip, 1); }, {"\"name\":\"clock check\"", "\"weekday\":\"ok\""}},
        {"coordinate text",
         [&] { return SendCoordinateText_Net("AB", ip, 1, 300, 8, 1, 2, 3); },
         {"\"x\":300", "\"text\":\"AB\""}},
        {"RS485 internal text",
         [&] { return SendInternalText_Com("AB", "1", 2, 9, 9600, 64, 16, 14, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0); },
         {"\"form\":\"rs485\"", "\"crc\":\"ok\"", "\"uid\":\"000000014\"", "\"text\":\"AB\""}},
        {"RS485 collected data",
         [&] { return SendCollectionData_Com("7", "1", 2, 9, 9600, 3, 0, 0, 0); },
         {"\"form\":\"rs485\"", "\"type_no\":3", "\"text\":\"7\""}},
        {"RS485 voice",
         [&] { return PlayVoice_Com(welcome, "1", 2, 9, 9600); },
         {"\"form\":\"rs485-voice\"", "\"text\":\"欢迎光临\""}},
        {"RS485 clock check",
         [&] { return TimeCheck_Com("1", 2, 9, 9600); },
         {"\"form\":\"rs485\"", "\"weekday\":\"ok\""}},
        {"bar-screen settings",
         [&] { return SetParams4BarScreen_Com(1, 9, 9600, 5, 4, 1, 1, 3, 0); },
         {"\"address\":5", "\"level\":3", "\"value1\":4"}},
        {"bar-screen text",
         [&] {
             // Five bytes: A takes one, each Chinese character two. The expected text has a space
             // before the last character and fills two screens, so that character is moved on
             // whole instead of being cut in half.
             return SendContent2BarScreen_Com("\x41\xB2\xE2\xCA\xD4", 1, 9, 9600, 3, 2, 2, 1, 1, 3, 1, 0, 1, 1, 0, 0,
                                              1);
         },
         {"\"address\":3", "\"power_off_save\":true", "\"loop_times\":3", "\"move_in\":1", "\"colour\":2",
          "\"screens_count\":2", "\"text\":\"A测 试\""}},
    };
    // Frames, errors and ignored frames; connections come and go besides.
    auto received = [&] {
        std::vector<std::string> lines;
        for (const auto& line : card.EventLines()) {
            if (line.find("\"event\":\"frame\"") != std::string::npos ||
                line.find("\"event\":\"error\"") != std::string::npos ||
                line.find("\"event\":\"ignored\"") != std::string::npos) {
                lines.push_back(line);
            }
        }
        // In file order, so back() is the newest event.
        return lines;
    };
    for (const auto& c : cases) {
        // No wait stands between the call and the second reading: the test relies on the card
        // writing its event before the reply that lets the call return.
        const std::size_t before = received().size();
        EXPECT_EQ(c.call(), 0) << c.what;
        const auto lines = received();
        EXPECT_EQ(lines.size(), before + 1) << c.what;
        // Without a new line, back() would show the event of an earlier case, or there would be no
        // line at all.
        if (lines.size() <= before) continue;
        for (const auto& piece : c.pieces) {
            EXPECT_NE(lines.back().find(piece), std::string::npos) << c.what << ": " << piece << "\n" << lines.back();
        }
    }
    EXPECT_EQ(Count(card, {"\"event\":\"error\""}), 0u);
    const std::string state = CardSimProcess::ReadFile(card.state());
    // Uids are padded to nine digits here too, so 13 is looked up as 000000013.
    for (const char* piece : {"\"000000013\": {", "\"41\": {", "\"10\": {", "\"欢迎光临\"", "\"3\": {"}) {
        EXPECT_NE(state.find(piece), std::string::npos) << piece << "\n" << state;
    }
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

TEST_F(CardSimProgram, ServerConnectionReachesTheCardThatConnected) {
    SetTimeOut(100, 100);
    // The server has to listen before the card starts, as the card is the side that connects.
    ASSERT_EQ(OpenServer(TestServerPort()), 0);
    const std::string server = TestAddress(1) + ":" + std::to_string(TestServerPort());
    // Each frame takes the next policy of the list: the text below is accepted with 0, the page
    // command refused with 3. The greeting takes none, or the first send would already be refused.
    CardSimProcess card({"--address", ip_, "--connect", server, "--reply", "accept,refuse2"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    // Registered once the server has its answer to the greeting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Being ready is the card's own view and says nothing about the server's registry, hence the
    // polling. After three seconds the loop gives up and the assertion below fails with the card's
    // output.
    while (!tavex::CardRegistry::Instance().FindCard(ip_) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(tavex::CardRegistry::Instance().FindCard(ip_), nullptr) << card.output();

    EXPECT_EQ(SendCoordinateText_Net("AB", ip_.c_str(), 3, 16, 8, 1, 2, 3), 0);
    EXPECT_EQ(PlayShowPage_Net(ip_.c_str(), 3, 5), 3);
    EXPECT_EQ(Count(card, {"\"event\":\"greeting\"", "\"clock text\":\"ok\"", "\"weekday\":\"ok\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"server\"", "\"text\":\"AB\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"page\":5", "\"policy\":\"refuse2\""}), 1u);
    EXPECT_EQ(CloseServer(), 0);
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

TEST_F(CardSimProgram, CallingServiceWindowsShowTheirMarkAndText) {
    SetTimeOut(20, 20);
    // One policy for each of the three texts sent below, giving 0, 0 and 3; opening the connection
    // and InitLED use up none.
    CardSimProcess card({"--serial", "--link", "{dir}/tty", "--reply", "accept,accept,refuse2"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_EQ(MapComPort(12, (card.dir() + "/tty").c_str()), 0);
    // The working directory belongs to the whole process, so it is put back before the test ends
    // and the card's directory is removed. Only EXPECT checks stand in between: a failing ASSERT
    // would return early and leave the following tests in a deleted directory.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(card.dir());  // the call log goes to cs_logs/ here

    EXPECT_EQ(OpenConnection("LED", 1, 12, 9600, 0, 1000, 0), 0);
    EXPECT_EQ(InitLED(2, 0, 0, 64, 16, 1, 4), 0);  // 4 modules: 6 text bytes per screen
    EXPECT_EQ(SendStrToLed(2, 1, "", 0, 0, "ABC"), 0);
    // Two bytes for the Chinese character and six for A12345 make eight, which is more than the
    // six that fit, hence two screens in the event. The literal is split so that the hex escape
    // does not take in the A and the digits.
    EXPECT_EQ(SendStrToLed(2, 12, "", 0, 0,
                           "\xC7\xEB"
                           "A12345"),
              0);
    EXPECT_EQ(SendStrToLed(2, 25, "", 0, 0, "X"), 3);
    EXPECT_EQ(CloseConnection(), 0);
    std::filesystem::current_path(previous);

    EXPECT_EQ(Count(card, {"\"name\":\"bar-screen text\"", "\"address\":1", "\"mark\":\"①\"", "\"text\":\"ABC\""}), 1u);
    EXPECT_EQ(Count(card, {"\"address\":12", "\"mark\":\"?\"", "\"screens_count\":2", "\"text\":\"请A12345\""}), 1u);
    // The three windows cover the three outcomes for the mark: window 1 shows ①, window 12 a
    // question mark, and window 25 has no mark field at all. The size is asserted first because
    // the line is then indexed.
    const auto unmarked = card.Events({"\"address\":25"});
    ASSERT_EQ(unmarked.size(), 1u);
    EXPECT_EQ(unmarked[0].find("\"mark\""), std::string::npos);
    EXPECT_EQ(Count(card, {"\"event\":\"error\""}), 0u);
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

TEST_F(CardSimProgram, ReplyPoliciesGiveEveryResultCode) {
    SetReSendTimes(1);  // two attempts: a later attempt may still settle the send
    // Expected result of the same page command on each line. For late:300 the time-out t is the 40
    // from SetUp: the serial read waits up to 256 * 40 / 20 + 40 / 5 = 520 ms and still gets the
    // answer, while both network attempts have given up by then.
    const struct {
        const char* reply;
        int udp, tcp, serial;
    } cases[] = {
        {"accept", 0, 0, 0},        {"refuse2", 3, 3, 3},
        {"refuse3", 4, 4, 1},  // serial lines do not tell "3" from an unknown status
        {"silent", 2, 2, 1},        {"garbage", 1, 1, 1},
        {"late:300", 2, 2, 0},       // the serial read waits up to 256 * t/20 + t/5 ms
        {"pieces", 1, 0, 0},         // a datagram is one read; streams are read on
        {"silent,accept", 0, 0, 0},  // the UDP send's second attempt is answered
    };
    // Raised before use, so the eight cases take ports 21 to 28.
    int port = 20;
    int slot = 0;
    for (const auto& c : cases) {
        const std::string ip = TestAddress(slot++);  // a fresh card: no late answer from the last one
        CardSimProcess card({"--address", ip, "--listen", "--serial", "--link", "{dir}/tty", "--reply", c.reply});
        ASSERT_TRUE(card.WaitReady()) << card.output();
        ++port;  // a fresh port: the library keeps the last one open
        ASSERT_EQ(MapComPort(port, (card.dir() + "/tty").c_str()), 0);
        EXPECT_EQ(PlayShowPage_Net(ip.c_str(), 1, 2), c.udp) << c.reply;
        EXPECT_EQ(PlayShowPage_Net(ip.c_str(), 2, 2), c.tcp) << c.reply;
        EXPECT_EQ(PlayShowPage_Com("1", 1, port, 9600, 2), c.serial) << c.reply;
        EXPECT_EQ(card.Stop(), 0) << c.reply << card.output();
    }
}

// The state file on one line: indentation and line breaks dropped, ": " kept.
std::string CompactState(const CardSimProcess& card) {
    const std::string pretty = CardSimProcess::ReadFile(card.state());
    std::string compact;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        // On a line break the inner loop steps over the indentation and stops on its last space,
        // which the for loop then passes. Spaces within a line are copied, so a break, two spaces
        // and "a": 1 become "a": 1.
        if (pretty[i] != '\n') {
            compact += pretty[i];
            continue;
        }
        while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
    }
    return compact;
}

// From "key": up to the next key of the same level that follows it in the file.
std::string Section(const std::string& state, const std::string& key, const std::string& nextKey) {
    // Takes the first match at any depth, so the key has to be unique up to that point. The next
    // key is searched from there on, not from the start; if it is not found the section runs to
    // the end, and an unknown key gives an empty string.
    const auto begin = state.find("\"" + key + "\": ");
    if (begin == std::string::npos) return {};
    const auto end = state.find("\"" + nextKey + "\": ", begin);
    return state.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Builds a program of two pages and follows it through the card: one index frame with pages and
// areas, one content frame per template, and the state that joins both.
TEST_F(CardSimProgram, DisplayProgramArrivesAsIndexAndMaterials) {
    CardSimProcess card({"--address", ip_, "--listen"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_EQ(AddShowPage(1, "00:00", "24:00", 0), 0);
    // A template belongs to the area added last on its page, so the order of these calls decides
    // the positions expected in the index: text 301 lands at 16,8 with 64 by 32. On page 2 both
    // templates follow one area and share its rectangle.
    ASSERT_EQ(AddArea(1, 16, 8, 64, 32), 0);
    ASSERT_EQ(AddTemplate_InternalText(1, "AB", 301, 1, 9, 1, 1, 3, 1, 3, 0), 0);
    ASSERT_EQ(AddArea(1, 0, 40, 128, 16), 0);
    ASSERT_EQ(AddTemplate_CollectData(1, "t", 41, 0, 1, 2, 3), 0);
    ASSERT_EQ(AddShowPage(2, "08:00", "18:00", 0), 0);
    ASSERT_EQ(AddArea(2, 0, 0, 96, 16), 0);
    ASSERT_EQ(AddTemplate_DateTime(2, 302, 0, 2, 3, 4, 5, 6, 7, 8, 1, 30, 100, 2, 0), 0);
    ASSERT_EQ(AddTemplate_LineUp(2, "w", 1, 0, 1, 2, 7, 0), 0);
    ASSERT_EQ(SendTemplateData_Net(ip_.c_str(), 1), 0);

    const auto index = card.Events({"\"event\":\"frame\"", "\"name\":\"program index\""});
    ASSERT_EQ(index.size(), 1u);
    for (const char* piece : {"\"start\":\"00:00\",\"end\":\"24:00\"", "\"start\":\"08:00\",\"end\":\"18:00\"",
                              "{\"uid\":\"000000301\",\"kind\":\"7\",\"x\":16,\"y\":8,\"width\":64,\"height\":32}",
                              "\"kind\":\"6\",\"x\":0,\"y\":40,\"width\":128,\"height\":16}",
                              "{\"uid\":\"000000302\",\"kind\":\"1\",\"x\":0,\"y\":0,\"width\":96,\"height\":16}",
                              "\"kind\":\"5\",\"x\":0,\"y\":0,\"width\":96,\"height\":16}"}) {
        EXPECT_NE(index[0].find(piece), std::string::npos) << piece << "\n" << index[0];
    }
    // One content frame per template, numbered in sending order, the last one closing.
    const struct {
        const char* kind;
        const char* sequence;
        const char* last;
    } materials[] = {{"\"kind\":\"7\"", "\"sequence_no\":1", "\"last\":false"},
                     {"\"kind\":\"6\"", "\"sequence_no\":2", "\"last\":false"},
                     {"\"kind\":\"1\"", "\"sequence_no\":3", "\"last\":false"},
                     {"\"kind\":\"5\"", "\"sequence_no\":4", "\"last\":true"}};
    // The numbering runs on across the pages: 1 and 2 belong to page 1, 3 and 4 to page 2, and
    // only the fourth is marked last. The command 0x31 keeps the index frame out of the count.
    for (const auto& m : materials) {
        EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"command\":\"0x31\"", m.kind, m.sequence, m.last}), 1u)
            << m.kind;
    }
    EXPECT_EQ(Count(card, {"\"event\":\"error\""}), 0u);

    // The state holds the program with each template's material.
    const std::string program = Section(CompactState(card), "program", "image_groups");
    ASSERT_NE(program.find("\"materials\": {"), std::string::npos) << program;
    // Cut down to the materials so that a piece cannot match in the index part. The assertion
    // above matters here, as substr() throws when the key was not found.
    const std::string held = program.substr(program.find("\"materials\": {"));
    for (const char* piece : {"\"000000301\": {\"uid\": \"000000301\"", "\"text\": \"AB\"", "\"colour_mode\": 1",
                              "\"type_no\": 41", "\"extra\": \"1123\"", "\"000000302\": {\"uid\": \"000000302\"",
                              "\"layout\": [2,3,4,5,6,7,8,1,30,100]", "\"first\": 7", "\"extra\": \"12\""}) {
        EXPECT_NE(held.find(piece), std::string::npos) << piece << "\n" << held;
    }
    EXPECT_EQ(held.find(": null"), std::string::npos) << held;  // no template without its material
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

// Sends a group of two pictures and compares the planes in the card's state with the library's own
// conversion, so this checks transport and storage, not whether the conversion is right.
TEST_F(CardSimProgram, ImageGroupPlanesAreKeptAsConverted) {
    CardSimProcess card({"--address", ip_, "--listen"});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    tavex::test::TempDir dir;
    tavex::test::TestImage first(64, 32), second(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if ((x / 8 + y / 8) % 2 == 0) first.at(x, y) = tavex::test::kBlack;
            if (x < 16) second.at(x, y) = {255, 0, 0};  // red: only the green plane set
        }
    }
    const std::string a = dir.Write("a.bmp", tavex::test::EncodeBmp(first));
    const std::string b = dir.Write("b.bmp", tavex::test::EncodeBmp(second));
    // 2 x 64 x 128 double-colour pixels: 4096 bytes, two fragments of 2048.
    EXPECT_EQ(SendImageGroup_Net(a.c_str(), ip_.c_str(), 1, 128, 64, 77, 1, 9, 1, 1, 1, 1, 1, 2), 0);
    EXPECT_EQ(SendImageGroup_Net(b.c_str(), ip_.c_str(), 1, 128, 64, 77, 1, 9, 1, 1, 1, 1, 2, 2), 0);

    // Each picture is 128 x 64 = 8192 pixels with two planes of one bit, so 2048 bytes, which is
    // one fragment. Only the last fragment is answered; the first is logged with the policy
    // "none".
    EXPECT_EQ(
        Count(card, {"\"event\":\"frame\"", "\"fragment_no\":1", "\"fragment_bytes\":2048", "\"policy\":\"none\""}),
        1u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"fragment_no\":2", "\"last\":true", "\"policy\":\"accept\""}), 1u);
    const std::string group = Section(CompactState(card), "000000077", "image_play");
    for (const char* piece : {"\"colour_mode\": 1", "\"image_count\": 2", "\"fragment_count\": 2",
                              "\"fragments_received\": 2", "\"complete\": true", "\"pixels_per_image\": 8192"}) {
        EXPECT_NE(group.find(piece), std::string::npos) << piece << "\n" << group;
    }
    // Must use the same colour mode and size as the two sends, or the planes would differ.
    const auto planesA = tavex::BitmapToPlanes(a, 1, 128, 64);
    const auto planesB = tavex::BitmapToPlanes(b, 1, 128, 64);
    // Both results are dereferenced next, so the test ends here if a picture could not be
    // converted.
    ASSERT_TRUE(planesA && planesB);
    const std::string planes = "\"planes\": [\"" + Hex(*planesA) + "\",\"" + Hex(*planesB) + "\"]";
    EXPECT_NE(group.find(planes), std::string::npos) << group;
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

// Returns a connected socket that the caller has to close, or -1 with the socket already closed.
// Reads on it end after two seconds, so a card that stays silent fails the test instead of hanging
// it.
int ConnectTcp(const char* ip, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until `count` bytes are in (or the receive time-out of two seconds passes).
Bytes ReadBytes(int fd, std::size_t count) {
    Bytes got;
    std::uint8_t buffer[1024];
    while (got.size() < count) {
        // Asks for no more than is still wanted, so bytes of a following message stay in the
        // socket for the next read. An error, a time-out or a closed connection ends the loop with
        // a short result, and callers notice it by the size.
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
        if (n <= 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST_F(CardSimProgram, BrokenInputIsReportedAndTheCardCarriesOn) {
    CardSimProcess card({"--address", ip_, "--listen"});
    ASSERT_TRUE(card.WaitReady()) << card.output();

    // One connection: garbage, a header with an impossible length, then a sound frame
    // that is still answered, then half a frame and the end of the connection.
    const int fd = ConnectTcp(ip_.c_str(), 8900);
    ASSERT_GE(fd, 0);
    // Has to be read first; otherwise the twenty bytes taken for the reply below would be the
    // start of the greeting.
    EXPECT_EQ(ReadBytes(fd, 42).size(), 42u);  // the card's greeting
    const Bytes start = HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF");
    // Three bytes without magic, then a good magic with the length FF FF FF 7F, little-endian for
    // 2147483647. The sound frame goes out in the same send, so the card has to find it behind the
    // broken bytes.
    Bytes stream = HexBytes("00 01 02 FE 5C 4B 89 FF FF FF 7F");
    stream.insert(stream.end(), start.begin(), start.end());
    ASSERT_EQ(send(fd, stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
    const Bytes reply = ReadBytes(fd, 20);
    EXPECT_EQ(tavex::JudgeNetReply(reply, 1).result, 0);
    // Ten of the nineteen bytes and then the close, which gives the "10 of 19 bytes" in the error
    // below.
    ASSERT_EQ(send(fd, start.data(), 10, MSG_NOSIGNAL), 10);
    close(fd);

    // A datagram with a broken trailer is not answered; the next good one is.
    const Bytes badTrailer = HexBytes("FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF 00");
    tavex::test::SendDatagramFrom(TestAddress(1), ip_, 8800, badTrailer);
    // The UDP call comes after the broken datagram on the same port, so its answer shows that the
    // card went on reading.
    EXPECT_EQ(StartPlay_Net(ip_.c_str(), 2), 0);
    EXPECT_EQ(StartPlay_Net(ip_.c_str(), 1), 0);

    EXPECT_EQ(Count(card, {"\"event\":\"error\"", "\"error\":\"bad magic\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"error\"", "\"error\":\"bad length\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"error\"", "\"error\":\"truncated\"", "10 of 19 bytes"}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"error\"", "\"channel\":\"udp\"", "bad trailer"}), 1u);
    // One from the raw stream and one from each StartPlay_Net call; none of the broken inputs may
    // count as a frame.
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"name\":\"start playing\""}), 3u);
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

TEST_F(CardSimProgram, StartUpFailuresSayWhyWithTheirExitCode) {
    // Must be ready, and so hold its ports, before the second card tries the same address; only
    // then is exit code 3 certain to come from the clash.
    CardSimProcess first({"--address", ip_});
    ASSERT_TRUE(first.WaitReady()) << first.output();
    CardSimProcess second({"--address", ip_});
    EXPECT_EQ(second.WaitExit(), 3);
    EXPECT_NE(second.output().find("already in use"), std::string::npos) << second.output();

    CardSimProcess wrongOption({"--reply", "refuse4"}, false);
    EXPECT_EQ(wrongOption.WaitExit(), 2);
    EXPECT_NE(wrongOption.output().find("unknown reply policy"), std::string::npos) << wrongOption.output();
    CardSimProcess badServerList({"--connect", "127.0.0.1:1,127.0.0.1"}, false);
    EXPECT_EQ(badServerList.WaitExit(), 2);
    EXPECT_NE(badServerList.output().find("is not IPv4:PORT[,IPv4:PORT...]"), std::string::npos)
        << badServerList.output();
    // An address from the range reserved for documentation, which no interface here should have.
    // Failing to take it has its own exit code, 4, apart from 3 for an address in use.
    CardSimProcess noSuchAddress({"--address", "192.0.2.1"}, false);
    EXPECT_EQ(noSuchAddress.WaitExit(), 4);
    EXPECT_EQ(first.Stop(), 0);
}

TEST_F(CardSimProgram, CardInitiatedConnectionAnswersTheGreetingThenServes) {
    // The test plays the host's card server.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, TestAddress(1).c_str(), &a.sin_addr);
    // The port was left at zero, so the system picks a free one; getsockname below reads it back
    // for the card's command line.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening starts before the card does, so its connection can wait in the queue until
    // accept() is called after WaitReady.
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const std::string server = TestAddress(1) + ":" + std::to_string(ntohs(a.sin_port));

    CardSimProcess card({"--address", ip_, "--connect", server});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    timeval tv{5, 0};
    // On Linux the receive time-out of a listening socket also limits accept(), so a card that
    // does not connect fails the test after five seconds.
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in peer{};
    // accept() reads this as the size of the buffer and writes the real length back, so it is set
    // anew.
    length = sizeof peer;
    const int fd = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    ASSERT_GE(fd, 0);
    char peerText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    EXPECT_EQ(peerText, ip_);  // the server files the card under this address
    timeval rt{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);

    tavex::FrameRecord greeting;
    // The middle field is date, weekday and time: 20240315, 05 for Friday, 143005. The card must
    // report it as 2024-03-15 14:30:05.
    greeting.append("1#2024031505143005#050#");
    const Bytes hello = tavex::BuildFrame(greeting, 0x62, 0)->bytes();
    ASSERT_EQ(send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
    const Bytes answer = ReadBytes(fd, 42);
    ASSERT_EQ(answer.size(), 42u);
    // The command byte follows four bytes of magic and four of length; the answer carries the same
    // 0x62 as the greeting.
    EXPECT_EQ(answer[8], 0x62);

    // A page command of 0x15 = 21 bytes, two more than the start command: the count 02 announces
    // them, the page 03 and its complement FC. It goes over the connection the card opened itself.
    const Bytes page = HexBytes("FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 03 FC FF FF");
    ASSERT_EQ(send(fd, page.data(), page.size(), MSG_NOSIGNAL), static_cast<ssize_t>(page.size()));
    EXPECT_EQ(tavex::JudgeNetReply(ReadBytes(fd, 20), 1).result, 0);

    EXPECT_EQ(Count(card, {"\"event\":\"greeting\"", "\"clock\":\"2024-03-15 14:30:05\""}), 1u);
    EXPECT_EQ(Count(card, {"\"event\":\"frame\"", "\"channel\":\"server\"", "\"page\":3"}), 1u);
    close(fd);
    close(listener);
    EXPECT_EQ(card.Stop(), 0) << card.output();
}

}  // namespace
}  // namespace cardsim
