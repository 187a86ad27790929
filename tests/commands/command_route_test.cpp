// SPDX-License-Identifier: Apache-2.0
// Routes: the one decision of which frame goes on which line, and every export checked
// against the route it is meant to take, by what arrives at a fake card.
#include "protocol/command_route.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings.h"
#include "images/group_buffer.h"
#include "protocol/send_result.h"
#include "support/fake_card.h"
#include "support/pty_card.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace tavex {
namespace {

using test::Bytes;
using test::HexBytes;

// Checks that a command's route decides its frame on each line, first in SerialFrame and
// StandardFrame alone, then through the exported calls. ExportRoutes::Table pairs exports with the
// route they should take and with a network and a serial call. One test runs the network calls
// against a fake UDP card, another runs the serial calls on both line types against a fake serial
// card, and ExpectStandard and ExpectRs485 compare what arrives with the route. The tests share
// settings and the group buffer, so the fixture resets them. Of turns a missing frame into empty
// bytes, which lets it be compared like any other.
Bytes Of(const std::optional<FrameRecord>& frame) { return frame ? frame->bytes() : Bytes{}; }
FrameRecord Record(const Bytes& bytes) { return RecordOf(bytes.data(), bytes.size()); }

// The standard frame is FE 5C 4B 89, the total length, command, sub-command, three reserved bytes,
// the payload length, the payload and FF FF. Both lengths are low byte first: a 2-byte payload
// gives 21 bytes, sent as 15 00 00 00.
TEST(SerialFrame, EachFormOnEachLine) {
    const FrameRecord page = Record({0x03, 0xFC});
    // Differs from page so that the result shows which of the two was used: RS232 takes the
    // payload, and the RS485 forms take the body.
    const FrameRecord body = Record({0x01, 0x02});
    // The length byte 03 is not this record's size less two, so an unchanged result shows that an
    // own frame is passed on without being rebuilt.
    const FrameRecord own = Record({0xFE, 0x01, 0x00, 0x03, 0x97, 0x48, 0xAA});
    struct Case {
        const char* name;
        CommandRoute route;
        int lineType;
        // References to the local records above, which outlive the table.
        const FrameRecord& payload;
        const FrameRecord& rs485Body;
        std::string frame;  // empty: not offered
    } cases[] = {
        {"RS232 standard frame", kRoutePlayShowPage, 1, page, page,
         "FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 03 FC FF FF"},
        {"any line type but 2 is RS232", kRouteStartPlay, 0, body, body,
         "FE 5C 4B 89 15 00 00 00 51 00 00 00 00 02 00 00 00 01 02 FF FF"},
        {"RS485 plain", kRoutePlayShowPage, 2, page, page, "FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7"},
        {"RS485 plain carries the RS485 body", kRouteTimeCheck, 2, page, body,
         "FE 98 00 10 97 34 00 00 00 00 00 00 00 00 01 01 02 29"},
        {"RS485 voice", kRouteVoice, 2, page, body, "FE 01 00 07 99 73 01 02 EF"},
        {"RS232 voice names the second port", kRouteVoice, 1, page, body,
         "FE 5C 4B 89 15 00 00 00 68 02 00 00 00 02 00 00 00 03 FC FF FF"},
        {"RS485 not offered", kRouteStartPlay, 2, page, page, ""},
        {"network-only command on RS232", kRouteCoordinateText, 1, page, page, ""},
        {"own frame on RS232", kRouteBarScreenSettings, 1, own, own, "FE 01 00 03 97 48 AA"},
        {"own frame not on RS485", kRouteBarScreenSettings, 2, own, own, ""},
    };
    for (const auto& c : cases) {
        // HexBytes of an empty string has to equal what Of returns for no frame, so cases that are
        // not offered need no branch.
        EXPECT_EQ(Of(SerialFrame(c.route, c.lineType, "1", c.payload, c.rs485Body)), HexBytes(c.frame)) << c.name;
    }
}

TEST(SerialFrame, CrcFormWrapsTheWholeStandardFrame) {
    const FrameRecord payload = Record({0xAB});
    // No separate RS485 body is given here; the standard frame built from the payload is what gets
    // wrapped.
    const auto frame = SerialFrame(kRouteInternalText, 2, "7", payload);
    ASSERT_TRUE(frame);
    const Bytes bytes = frame->bytes();
    const Bytes standard = Of(StandardFrame(kRouteInternalText, payload));
    // The wrapping adds 18 bytes before the standard frame and 3 after it.
    ASSERT_EQ(bytes.size(), 21 + standard.size());
    // The 1-byte payload makes a standard frame of 20 bytes and 41 in total, so the length field
    // reads 41 - 2 = 39, or 0x27.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), HexBytes("FE 98 00 27 97 54 00"));
    // The card address "7" arrives as a number, not as the character.
    EXPECT_EQ(bytes[14], 7);
    EXPECT_EQ(Bytes(bytes.begin() + 15, bytes.begin() + 18), HexBytes("01 01 01"));
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.begin() + 18 + static_cast<std::ptrdiff_t>(standard.size())), standard);
}

// Builds the record byte by byte, so its length is exactly count.
FrameRecord Zeros(int count) {
    FrameRecord record;
    for (int i = 0; i < count; ++i) record.byte(0);
    return record;
}

TEST(SerialFrame, WhatDoesNotFitOneRecordIsNothing) {
    // A standard frame adds 19 bytes to its payload, so this one fills the record to the last
    // byte. It fits on RS232, but the 21 bytes of the CRC form push it over on RS485.
    const FrameRecord largestStandard = Zeros(kFrameCapacity - 19);
    EXPECT_TRUE(SerialFrame(kRouteInternalText, 1, "1", largestStandard));
    EXPECT_FALSE(SerialFrame(kRouteInternalText, 2, "1", largestStandard));
    // The plain RS485 form adds 16 bytes: 15 before the body and a check byte after it. One body
    // byte more and there is no frame.
    EXPECT_TRUE(SerialFrame(kRoutePlayShowPage, 2, "1", Zeros(kFrameCapacity - 16)));
    EXPECT_FALSE(SerialFrame(kRoutePlayShowPage, 2, "1", Zeros(kFrameCapacity - 15)));
}

// With an empty payload the frame is 19 bytes (0x13), the smallest standard frame. The sub-command
// 19 and the reserved bytes 32 5E 00 come from the route.
TEST(StandardFrame, MultimediaCarriesItsReservedBytes) {
    EXPECT_EQ(Of(StandardFrame(kRouteMultimediaShort, FrameRecord{})),
              HexBytes("FE 5C 4B 89 13 00 00 00 6C 19 32 5E 00 00 00 00 00 FF FF"));
}

// --- Every export and its route ----------------------------------------------------------

constexpr int kComPort = 41;
// Different from the 02 that the voice route carries on RS232, so a network frame that ignored the
// caller's port would be noticed.
constexpr int kForwardPort = 5;

// One export with the route it is meant to take. net or com stays empty where there is no such
// call, and the tests skip it.
struct ExportRoute {
    const char* name;
    CommandRoute route;
    std::function<int(const char* ip)> net;
    // Gets the line type so that one entry serves RS232 (1) and RS485 (2).
    std::function<int(int lineType)> com;
};

// Gives each test fresh settings, an empty group buffer and a small bitmap on disk for the exports
// that send images.
class ExportRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before SetTimeOut, so that the reset cannot undo the times set for the tests.
        ResetSettings();
        SetTimeOut(100, 200);
        // The buffer is shared by the whole process, and items left in it by an earlier test would
        // end up in this one's batches.
        TheGroupBuffer().Release();
        // 16 by 8 pixels, the same size the image calls in Table pass.
        image_ = dir_.Write("route.bmp", test::EncodeBmp(test::TestImage(16, 8)));
    }
    void TearDown() override { TheGroupBuffer().Release(); }

    // The network frame shows the route's command, sub-command and reserved bytes.
    static void ExpectStandard(const Bytes& frame, const CommandRoute& route, const std::string& name) {
        // 19 bytes is a standard frame without payload. Stopping here keeps the fixed offsets
        // below inside the frame; a fatal check leaves only this helper, and the calling test goes
        // on.
        ASSERT_GE(frame.size(), 19u) << name;
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), HexBytes("FE 5C 4B 89")) << name;
        EXPECT_EQ(frame[8], route.command) << name;
        // For voice over the network the caller passes a route whose sub-command is already
        // replaced.
        EXPECT_EQ(frame[9], route.subCommand) << name;
        EXPECT_EQ(Bytes(frame.begin() + 10, frame.begin() + 13), Bytes(route.reserved.begin(), route.reserved.end()))
            << name;
    }

    // Checks the form that the route names for RS485. The forms differ in where the command shows:
    // plain and CRC carry the route's RS485 code in byte 5, voice has the fixed pair 99 73.
    static void ExpectRs485(const Bytes& frame, const CommandRoute& route, const std::string& name) {
        ASSERT_GE(frame.size(), 7u) << name;
        switch (route.rs485) {
            case Rs485Form::Plain:
                EXPECT_EQ(frame[1], 0x98) << name;
                EXPECT_EQ(frame[5], route.rs485Code) << name;
                // High byte first, unlike the lengths in a standard frame, and two less than the
                // frame's size.
                EXPECT_EQ(static_cast<std::size_t>(frame[2] << 8 | frame[3]), frame.size() - 2) << name;
                break;
            case Rs485Form::Crc:
                EXPECT_EQ(frame[1], 0x98) << name;
                EXPECT_EQ(frame[5], route.rs485Code) << name;
                EXPECT_EQ(frame[15], 0x01) << name;
                // Cutting off 18 bytes in front and 3 at the end leaves the inner standard frame,
                // which must pass the same check as one sent over the network.
                ExpectStandard(Bytes(frame.begin() + 18, frame.end() - 3), route, name);
                break;
            case Rs485Form::Voice:
                EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 6), HexBytes("99 73")) << name;
                break;
            case Rs485Form::NotOffered:
                // A frame that reaches this point was sent although the route offers none, so its
                // arrival is the failure.
                ADD_FAILURE() << name << ": a frame on RS485";
                break;
        }
    }

    std::vector<ExportRoute> Table() {
        // The lambdas copy this pointer, not the string, so image_ must not change while the table
        // is in use.
        const char* path = image_.c_str();
        return {
            {"StartPlay", kRouteStartPlay, [](const char* ip) { return StartPlay_Net(ip, 1); },
             [](int line) { return StartPlay_Com("1", line, kComPort, 9600); }},
            {"StopPlay", kRouteStopPlay, [](const char* ip) { return StopPlay_Net(ip, 1); },
             [](int line) { return StopPlay_Com("1", line, kComPort, 9600); }},
            {"PlayShowPage", kRoutePlayShowPage, [](const char* ip) { return PlayShowPage_Net(ip, 1, 3); },
             [](int line) { return PlayShowPage_Com("1", line, kComPort, 9600, 3); }},
            {"RelaySwitch", kRouteRelay, [](const char* ip) { return RelaySwitch_Net(ip, 1, 2, 1); },
             [](int line) { return RelaySwitch_Com("1", line, kComPort, 9600, 2, 1); }},
            {"RelayDelay", kRouteRelay, [](const char* ip) { return RelayDelay_Net(ip, 1, 2, 3); },
             [](int line) { return RelayDelay_Com("1", line, kComPort, 9600, 2, 3); }},
            {"SetBright", kRouteBrightness, [](const char* ip) { return SetBright_Net(ip, 1, 0, 6); },
             [](int line) { return SetBright_Com("1", line, kComPort, 9600, 0, 6); }},
            {"SendCollectionData", kRouteCollectedData,
             [](const char* ip) { return SendCollectionData_Net("12", ip, 1, 1, 0, 0, 0); },
             [](int line) { return SendCollectionData_Com("12", "1", line, kComPort, 9600, 1, 0, 0, 0); }},
            {"SendMulCollectionData", kRouteCollectedData,
             [](const char* ip) { return SendMulCollectionData_Net("12", ip, 1, 1, 0, 0, 0, 0, 1, 1); },
             [](int line) { return SendMulCollectionData_Com("12", "1", line, kComPort, 9600, 1, 0, 0, 0, 0, 1, 1); }},
            {"SendInternalText", kRouteInternalText,
             [](const char* ip) { return SendInternalText_Net("a", ip, 1, 64, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0); },
             [](int line) {
                 return SendInternalText_Com("a", "1", line, kComPort, 9600, 64, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0);
             }},
            {"SendInternalText_Net_Custom",
             kRouteInternalText,
             [](const char* ip) {
                 return SendInternalText_Net_Custom("a", ip, 1, 64, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1);
             },
             {}},
            {"SendMulInternalText", kRouteInternalText,
             [](const char* ip) {
                 // The closing 1, 1 is item 1 of 1: the batch is complete with this call and sends
                 // its frame at once. The other batch exports in the table are called the same
                 // way, because the tests expect one frame from each call.
                 return SendMulInternalText_Net("a", ip, 1, 64, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1);
             },
             [](int line) {
                 return SendMulInternalText_Com("a", "1", line, kComPort, 9600, 64, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                1, 1);
             }},
            {"PlayVoice", kRouteVoice, [](const char* ip) { return PlayVoice_Net("a", ip, "1", 1, kForwardPort); },
             [](int line) { return PlayVoice_Com("a", "1", line, kComPort, 9600); }},
            {"PlayVoice2", kRouteVoice,
             [](const char* ip) { return PlayVoice2_Net("a", ip, "1", 1, kForwardPort, 5, 1, 1); },
             [](int line) { return PlayVoice2_Com("a", "1", line, kComPort, 9600, 5, 1, 1); }},
            {"SendLineUp", kRouteLineUp, [](const char* ip) { return SendLineUp_Net("a", ip, 1, 1, 1, 1, 0); },
             [](int line) { return SendLineUp_Com("a", "1", line, kComPort, 9600, 1, 1, 1, 0); }},
            {"SendLineUp2",
             kRouteLineUp,
             [](const char* ip) { return SendLineUp2_Net("a", ip, 1, 1, 1, 1, 0, 4); },
             {}},
            {"SendDateTime", kRouteDateTime,
             [](const char* ip) { return SendDateTime_Net(ip, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0); },
             [](int line) {
                 return SendDateTime_Com("1", line, kComPort, 9600, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0);
             }},
            {"TimeCheck", kRouteTimeCheck, [](const char* ip) { return TimeCheck_Net(ip, 1); },
             [](int line) { return TimeCheck_Com("1", line, kComPort, 9600); }},
            {"SendCoordinateText",
             kRouteCoordinateText,
             [](const char* ip) { return SendCoordinateText_Net("a", ip, 1, 0, 0, 0, 0, 0); },
             {}},
            {"SetParams4BarScreen",
             kRouteBarScreenSettings,
             {},
             [](int line) { return SetParams4BarScreen_Com(line, kComPort, 9600, 5, 4, 1, 1, 3, 0); }},
            {"SendContent2BarScreen",
             kRouteBarScreenContent,
             {},
             [](int line) {
                 return SendContent2BarScreen_Com("ab", line, kComPort, 9600, 0, 1, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0);
             }},
            {"PlayImageGroup", kRoutePlayImageGroup,
             [](const char* ip) { return PlayImageGroup_Net(ip, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0); },
             [](int line) { return PlayImageGroup_Com("1", line, kComPort, 9600, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0); }},
            {"SendImageGroup", kRouteImageGroup,
             [path](const char* ip) { return SendImageGroup_Net(path, ip, 1, 16, 8, 1, 0, 0, 0, 0, 1, 0, 1, 1); },
             [path](int line) {
                 return SendImageGroup_Com(path, "1", line, kComPort, 9600, 16, 8, 1, 0, 0, 0, 0, 1, 0, 1, 1);
             }},
            {"SendMultimedia long",
             kRouteMultimediaLong,
             [path](const char* ip) { return SendMultimedia_Net(path, ip, 1, 1, 0, 0, 16, 8, 0, 0, 0); },
             {}},
            {"SendMultimedia short",
             kRouteMultimediaShort,
             [path](const char* ip) { return SendMultimedia_Net(path, ip, 1, 0, 0, 0, 16, 8, 0, 0, 0); },
             {}},
        };
    }

    test::TempDir dir_;
    std::string image_;
};

TEST_F(ExportRoutes, NetworkExportsSendTheirRoutesFrame) {
    const std::string address = test::TestAddress();
    test::FakeUdpCard card(address, 8800, test::AlwaysReply(test::CardReply(0x81, '1')));
    // The card keeps what it has received, so the count before each call tells which datagram is
    // new.
    std::size_t seen = 0;
    for (const ExportRoute& e : Table()) {
        if (!e.net) continue;
        EXPECT_EQ(e.net(address.c_str()), SendResult::Confirmed) << e.name;
        // Waits for the datagram, because the card may not have recorded it yet when the call
        // returns.
        ASSERT_TRUE(card.WaitForDatagrams(seen + 1)) << e.name;
        const auto datagrams = card.Datagrams();
        // Exactly one more: an export that sent its frame twice would fail here.
        ASSERT_EQ(datagrams.size(), seen + 1) << e.name;
        // Over the network the host chooses the voice's forward port.
        const bool voice = e.route.command == kRouteVoice.command;
        // The route's own sub-command is replaced by port 5 before comparing. PlayVoice and
        // PlayVoice2 have the same command, so both take this branch.
        ExpectStandard(datagrams.back(), voice ? WithSubCommand(e.route, kForwardPort) : e.route, e.name);
        seen = datagrams.size();
    }
}

TEST_F(ExportRoutes, ProgramSendsItsIndexThenItsContent) {
    const std::string address = test::TestAddress();
    test::FakeUdpCard card(address, 8800, test::AlwaysReply(test::CardReply(0x81, '1')));
    // The page comes first, then the area on it, then the text in that area; the send call
    // delivers what these three built up.
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 32);
    AddTemplate_InternalText(1, "a", 1, 0, 9, 1, 1, 3, 1, 3, 0);
    EXPECT_EQ(SendTemplateData_Net(address.c_str(), 1), SendResult::Confirmed);
    ASSERT_TRUE(card.WaitForDatagrams(2));
    const auto datagrams = card.Datagrams();
    // The program goes out as two datagrams. Their order is checked as well, because the content
    // is expected second.
    ASSERT_EQ(datagrams.size(), 2u);
    ExpectStandard(datagrams[0], kRouteProgramIndex, "index");
    ExpectStandard(datagrams[1], kRouteProgramContent, "content");
}

TEST_F(ExportRoutes, SerialExportsTakeTheirRoutesFormOnEachLine) {
    // Shorter than the times from SetUp, which keeps the run over the whole table quick.
    SetTimeOut(40, 60);  // the line is paced by half the receive time-out after every frame
    test::PtyCard card(kComPort, test::AlwaysReply(HexBytes("FE 97 00 05 00 00 31")));
    std::size_t seen = 0;
    for (const ExportRoute& e : Table()) {
        // Names the export in failures from checks below that do not print it themselves.
        SCOPED_TRACE(e.name);
        if (!e.com) continue;
        // An export with a serial call needs a route that allows serial lines, or the call could
        // not find a frame.
        EXPECT_TRUE(e.route.serial);

        // Line type 1 comes first: it has to work for each serial export, whatever the route says
        // about RS485.
        EXPECT_EQ(e.com(1), SendResult::Confirmed);
        ASSERT_TRUE(card.WaitForFrames(seen + 1));
        seen = card.Frames().size();
        const Bytes rs232 = card.Frames().back();
        // An own frame has no standard header. Its command sits in byte 5 after 97, not in byte 8.
        if (e.route.ownFrame) {
            ASSERT_GE(rs232.size(), 6u);
            EXPECT_EQ(rs232[4], 0x97);
            EXPECT_EQ(rs232[5], e.route.command);
        } else {
            // The voice route is compared unchanged here, since the serial voice calls take no
            // forward port.
            ExpectStandard(rs232, e.route, e.name);
        }

        if (e.route.rs485 == Rs485Form::NotOffered) {
            EXPECT_EQ(e.com(2), SendResult::Failed);
            // A refused call must also leave the line untouched, so the count stays where the
            // RS232 frame left it.
            EXPECT_EQ(card.Frames().size(), seen);
            continue;
        }
        EXPECT_EQ(e.com(2), SendResult::Confirmed);
        // seen already includes the RS232 frame, so this waits for the RS485 one.
        ASSERT_TRUE(card.WaitForFrames(seen + 1));
        seen = card.Frames().size();
        ExpectRs485(card.Frames().back(), e.route, e.name);
    }
}

}  // namespace
}  // namespace tavex
