// SPDX-License-Identifier: Apache-2.0
#include "commands/device_control.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "protocol/send_result.h"
#include "support/fake_card.h"
#include "support/pty_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/serial_session.h"

namespace tavex {
namespace {

using test::Bytes;
using test::CardReply;
using test::HexBytes;

class DeviceControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come first because it puts both time-outs back to 100; in the other
        // order the short ones would be lost.
        ResetSettings();
        SetTimeOut(40, 40);
    }
};

// Payload bytes travel in pairs, a value and then its bitwise complement, so page 3 is 03 FC. A
// relay payload has eight such pairs, one per relay, and FF 00 leaves a relay as it is. Relay 8 on
// therefore changes just the last pair, to FC 03, and relay 0 matches no pair.
TEST(DeviceControlPayloads, ValuesAndComplements) {
    struct Case {
        const char* name;
        FrameRecord payload;
        std::string bytes;
    } cases[] = {
        {"page 3", ShowPagePayload(3), "03 FC"},
        {"page -1 keeps the low byte", ShowPagePayload(-1), "FF 00"},
        {"relay 8 on", RelayPayload(8, RelaySwitchValue(1)), "FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FC 03"},
        {"relay 0 touches nothing", RelayPayload(0, RelaySwitchValue(2)),
         "FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00"},
        {"brightness 1 15", BrightnessPayload(1, 15), "01 FE 0F F0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.payload.bytes(), HexBytes(c.bytes)) << c.name;
    EXPECT_EQ(RelaySwitchValue(2), 0xFD);
    EXPECT_EQ(RelaySwitchValue(3), 0xFF);
    // Delays 1 to 16 map to 0xB0 plus the delay less one, so 16 gives 0xB0 + 15 = 0xBF. The values
    // tried outside that range give 0xFF, the byte of an untouched relay.
    EXPECT_EQ(RelayDelayValue(1), 0xB0);
    EXPECT_EQ(RelayDelayValue(16), 0xBF);
    EXPECT_EQ(RelayDelayValue(17), 0xFF);
    EXPECT_EQ(RelayDelayValue(-1), 0xFF);
}

// Bytes 4 to 7 hold the whole frame length, low byte first: 19 bytes of framing plus the payload,
// so a relay frame is 19 + 16 = 35 = 0x23. The payload's own length stands in the four bytes
// before it. The out-of-range relay and delays tried here are still sent and confirmed, as eight
// FF 00 pairs.
TEST_F(DeviceControl, NetworkFramesByteExact) {
    const std::string address = test::TestAddress();
    test::FakeUdpCard card(address, 8800, test::AlwaysReply(CardReply(0x81, '1')));
    const char* ip = address.c_str();
    const std::string pairs = " FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00";
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string frame;
    } cases[] = {
        {"start", [&] { return StartPlay_Net(ip, 1); }, "FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF"},
        {"stop", [&] { return StopPlay_Net(ip, 1); }, "FE 5C 4B 89 13 00 00 00 52 00 00 00 00 00 00 00 00 FF FF"},
        {"page 3", [&] { return PlayShowPage_Net(ip, 1, 3); },
         "FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 03 FC FF FF"},
        {"page 256 keeps the low byte", [&] { return PlayShowPage_Net(ip, 1, 256); },
         "FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 00 FF FF FF"},
        {"relay 2 on", [&] { return RelaySwitch_Net(ip, 1, 2, 1); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00 FF 00 FC 03 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF FF"},
        {"relay 3 state 2", [&] { return RelaySwitch_Net(ip, 1, 3, 2); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00 FF 00 FF 00 FD 02 FF 00 FF 00 FF 00 FF 00 FF 00 FF FF"},
        {"relay 9 touches nothing", [&] { return RelaySwitch_Net(ip, 1, 9, 1); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00" + pairs + " FF FF"},
        {"relay 1 delay 16", [&] { return RelayDelay_Net(ip, 1, 1, 16); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00 BF 40 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF FF"},
        {"relay 8 delay 1", [&] { return RelayDelay_Net(ip, 1, 8, 1); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 B0 4F FF FF"},
        {"relay 1 delay 0", [&] { return RelayDelay_Net(ip, 1, 1, 0); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00" + pairs + " FF FF"},
        {"relay 1 delay 17", [&] { return RelayDelay_Net(ip, 1, 1, 17); },
         "FE 5C 4B 89 23 00 00 00 61 00 00 00 00 10 00 00 00" + pairs + " FF FF"},
        {"brightness 0 6", [&] { return SetBright_Net(ip, 1, 0, 6); },
         "FE 5C 4B 89 17 00 00 00 76 00 00 00 00 04 00 00 00 00 FF 06 F9 FF FF"},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), SendResult::Confirmed) << c.name;
        // The running count ties back() to the call just made. ASSERT ends the test here because
        // back() on an empty list is undefined.
        ASSERT_TRUE(card.WaitForDatagrams(++sent)) << c.name;
        EXPECT_EQ(card.Datagrams().back(), HexBytes(c.frame)) << c.name;
    }
}

TEST_F(DeviceControl, NullTextsAreRefusedWithoutTraffic) {
    test::FakeUdpCard card(test::TestAddress(), 8800, test::AlwaysReply(CardReply(0x81, '1')));
    EXPECT_EQ(StartPlay_Net(nullptr, 1), 1);
    EXPECT_EQ(StopPlay_Net(nullptr, 2), 1);
    EXPECT_EQ(PlayShowPage_Net(nullptr, 1, 1), 1);
    EXPECT_EQ(RelaySwitch_Net(nullptr, 1, 1, 1), 1);
    EXPECT_EQ(RelayDelay_Net(nullptr, 1, 1, 1), 1);
    EXPECT_EQ(SetBright_Net(nullptr, 1, 0, 6), 1);
    // The count is read just before the serial calls, so ports opened by earlier tests do not
    // matter.
    const int opens = ProbeSerialSessionForTest().opens;
    EXPECT_EQ(StartPlay_Com(nullptr, 1, 1, 9600), 1);
    EXPECT_EQ(PlayShowPage_Com(nullptr, 2, 1, 9600, 3), 1);
    EXPECT_EQ(RelaySwitch_Com(nullptr, 1, 1, 9600, 1, 1), 1);
    EXPECT_EQ(ProbeSerialSessionForTest().opens, opens);
    EXPECT_TRUE(card.Datagrams().empty());
}

// An RS485 frame stores its length less two in bytes 2 and 3, here 18 - 2 = 0x10, and ends in the
// XOR of the bytes after the leading FE. The address fills eight bytes from the right: "1" becomes
// seven zeros and 01, while the eight-part text supplies one byte per part.
TEST_F(DeviceControl, SerialFormsByLineType) {
    test::PtyCard card(3, test::AlwaysReply(HexBytes("FE 97 00 05 00 00 31")));
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string frame;
    } cases[] = {
        {"RS485 show page", [] { return PlayShowPage_Com("1", 2, 3, 9600, 3); },
         "FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7"},
        {"RS232 show page", [] { return PlayShowPage_Com("1", 1, 3, 9600, 3); },
         "FE 5C 4B 89 15 00 00 00 66 00 00 00 00 02 00 00 00 03 FC FF FF"},
        {"RS485 relay with eight-part address", [] { return RelaySwitch_Com("1_2_3_4_5_6_7_8", 2, 3, 9600, 1, 1); },
         "FE 98 00 1E 97 32 00 01 02 03 04 05 06 07 08 FC 03 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 2B"},
        {"RS232 start on COM3", [] { return StartPlay_Com("1", 1, 3, 9600); },
         "FE 5C 4B 89 13 00 00 00 51 00 00 00 00 00 00 00 00 FF FF"},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), SendResult::Confirmed) << c.name;
        ASSERT_TRUE(card.WaitForFrames(++sent)) << c.name;
        EXPECT_EQ(card.Frames().back(), HexBytes(c.frame)) << c.name;
    }
    EXPECT_EQ(ProbeSerialSessionForTest().portName, "COM3");
}

TEST_F(DeviceControl, CommandsWithoutRs485FormLeaveThePortAlone) {
    test::PtyCard card(2, test::AlwaysReply(CardReply(0x81, '1')));
    const int opens = ProbeSerialSessionForTest().opens;
    EXPECT_EQ(StartPlay_Com("1", 2, 2, 9600), 1);
    EXPECT_EQ(StopPlay_Com("1", 2, 2, 9600), 1);
    EXPECT_EQ(SetBright_Com("1", 2, 2, 9600, 0, 6), 1);
    EXPECT_EQ(ProbeSerialSessionForTest().opens, opens);
    EXPECT_TRUE(card.Frames().empty());
}

}  // namespace
}  // namespace tavex
