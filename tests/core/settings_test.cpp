// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/com_port_map.h"
#include "core/mark_table.h"
#include "core/settings.h"
#include "tavex.h"

namespace tavex {
namespace {

// Checks the library's process-wide settings, the mapping of COM names to device paths, and the
// mark table. The setters change state that outlives a test, so the fixture resets it before each
// one, and every settings test can count on the defaults. The port map and mark table tests run
// without the fixture.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
};

TEST_F(Settings, DefaultsAtLoad) {
    EXPECT_EQ(SendTimeOut(), 100);
    EXPECT_EQ(ReceiveTimeOut(), 100);
    EXPECT_EQ(SendTimes(), 1);
    EXPECT_EQ(*LocalIp(), kAnyLocalIpText);
    EXPECT_EQ(LocalPort(), 8801);
}

TEST_F(Settings, TimeOutsAreClampedBelowTenOnly) {
    SetTimeOut(5, 2000);
    EXPECT_EQ(SendTimeOut(), 10);
    EXPECT_EQ(ReceiveTimeOut(), 2000);
    // This setter moves both time-outs, not just the receiving one.
    SetReceiveTimeOut(300);
    EXPECT_EQ(SendTimeOut(), 300);
    EXPECT_EQ(ReceiveTimeOut(), 300);
    SetReceiveTimeOut(0);
    EXPECT_EQ(SendTimeOut(), 10);
    EXPECT_EQ(ReceiveTimeOut(), 10);
    SetTimeOut(INT_MIN, INT_MAX);
    EXPECT_EQ(SendTimeOut(), 10);
    EXPECT_EQ(ReceiveTimeOut(), INT_MAX);
}

TEST_F(Settings, ResendCountBecomesAttempts) {
    struct Case {
        int argument;
        // Attempts are the first send plus the resends, so 2 gives 3. Negative counts act as 0,
        // and INT_MAX stays at INT_MAX because adding one would overflow.
        int attempts;
    } cases[] = {{0, 1}, {-7, 1}, {2, 3}, {INT_MIN, 1}, {INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX}};
    for (const auto& c : cases) {
        // The return value echoes the argument even when the stored count was clamped.
        EXPECT_EQ(SetReSendTimes(c.argument), c.argument);
        EXPECT_EQ(SendTimes(), c.attempts) << c.argument;
    }
}

TEST_F(Settings, BindNetworkCardKeepsAWholeCopy) {
    std::string ip(5000, 'x');
    EXPECT_EQ(BindNetworkCard(ip.c_str(), 9000), 9000);
    ip.assign(5000, 'y');  // the caller's buffer changes; the library's copy does not
    EXPECT_EQ(*LocalIp(), std::string(5000, 'x'));
    EXPECT_EQ(LocalPort(), 9000);

    EXPECT_EQ(BindNetworkCard("10.0.0.7", 70000), 70000);
    EXPECT_EQ(*LocalIp(), "10.0.0.7");

    // A null text keeps the address.
    EXPECT_EQ(BindNetworkCard(nullptr, 8802), 8802);
    EXPECT_EQ(*LocalIp(), "10.0.0.7");
    EXPECT_EQ(LocalPort(), 8802);
}

TEST_F(Settings, ChnCodeModeChangesNothing) {
    SetChnCodeMode(936);
    EXPECT_EQ(SendTimeOut(), 100);
    EXPECT_EQ(SendTimes(), 1);
}

TEST(ComPortMap, MapsRemovesAndRefuses) {
    // Without a mapping, COMn falls back to /dev/ttyS(n-1), so COM3 is ttyS2.
    EXPECT_EQ(DevicePathForPort("COM3"), "/dev/ttyS2");
    EXPECT_EQ(MapComPort(3, "/dev/serial/by-id/usb-Example_Adapter-if00-port0"), 0);
    EXPECT_EQ(DevicePathForPort("COM3"), "/dev/serial/by-id/usb-Example_Adapter-if00-port0");
    // An empty path removes the mapping and brings the fallback back.
    EXPECT_EQ(MapComPort(3, ""), 0);
    EXPECT_EQ(DevicePathForPort("COM3"), "/dev/ttyS2");
    // Mapped again first, so that the null path has a mapping to remove.
    EXPECT_EQ(MapComPort(3, "/dev/ttyUSB0"), 0);
    EXPECT_EQ(MapComPort(3, nullptr), 0);
    EXPECT_EQ(DevicePathForPort("COM3"), "/dev/ttyS2");

    EXPECT_EQ(MapComPort(0, "/dev/ttyUSB0"), 1);
    EXPECT_EQ(MapComPort(-4, "/dev/ttyUSB0"), 1);
    const std::string tooLong(4096, 'a');
    EXPECT_EQ(MapComPort(2, tooLong.c_str()), 1);
    // 4095 characters is the longest path accepted; one more is refused.
    const std::string longest(4095, 'a');
    EXPECT_EQ(MapComPort(2, longest.c_str()), 0);
}

TEST(ComPortMap, OnlyComNumbersNamePorts) {
    EXPECT_EQ(ComPortNumber("COM1"), 1);
    EXPECT_EQ(ComPortNumber("COM12"), 12);
    EXPECT_FALSE(ComPortNumber("COM"));
    EXPECT_FALSE(ComPortNumber("COM0"));
    EXPECT_FALSE(ComPortNumber("COM-1"));
    // The digits are well formed, but the number does not fit an int.
    EXPECT_FALSE(ComPortNumber("COM99999999999"));
    EXPECT_FALSE(ComPortNumber("LPT1"));
    EXPECT_EQ(DevicePathForPort("COM-1"), "");
}

TEST(MarkTable, CircledDigitsThenQuestionMarks) {
    EXPECT_EQ(MarkByte(0, 0), 0xA2);
    EXPECT_EQ(MarkByte(0, 1), 0xD9);
    // The second byte rises with the index: 0xD9 + 9 = 0xE2.
    EXPECT_EQ(MarkByte(9, 1), 0xE2);
    EXPECT_EQ(MarkByte(11, 0), '?');
    // The zero second byte leaves a one-character text.
    EXPECT_EQ(MarkByte(11, 1), 0);
    EXPECT_EQ(MarkText(19), "?");
    EXPECT_EQ(MarkText(20), "");
}

}  // namespace
}  // namespace tavex
