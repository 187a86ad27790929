// SPDX-License-Identifier: Apache-2.0
// The calling-service exports: connection, replies, window list, call log entries, and
// behaviour when the log cannot be written.
#include <gtest/gtest.h>

#include "calling_fixture.h"
#include "transport/serial_session.h"

namespace tavex::calling_test {
namespace {

// Drives the exported calls as a client would and compares their return codes, the shared
// CallingService() state, the bytes on the pseudo-terminal and the log entries. State and serial
// session outlive a single call, so the fixture resets them around each test, and a test opens the
// line itself when it needs one. NewEntries() returns what was logged since its previous call; a
// bare call discards the entries of the preparation steps. A send that gets no reply returns 1,
// which is why several sends here leave their result unchecked.
const std::string kWindowCount = "\xB4\xB0\xBF\xDA\xCA\xFD";
const std::string kColon = "\xA3\xBA";

using CallingExportsTest = CallingTest;

TEST_F(CallingExportsTest, OpenConnectionLogsItsArgumentsInTheirNumberForms) {
    // PortType and Timeout are logged unsigned, so -1 becomes 4294967295, while ExtendedPort keeps
    // its sign as -56. The %s in the model name must stay literal.
    EXPECT_EQ(OpenConnection("QW-1 100%s", -1, kPort, 9600, 7, -1, static_cast<signed char>(-56)), 0);
    const auto entries = NewEntries();
    // Opening also logs the loading of the voice module after this entry, so the total is left
    // open and the first entry is the one compared.
    ASSERT_GE(entries.size(), 1u);
    EXPECT_EQ(entries[0], (LogEntry{"OpenConnection",
                                    "DeviceModel: QW-1 100%s  PortType: 4294967295  Port: 61"
                                    "  Baudrate: 9600  ConnectionType: 7  Timeout: 4294967295"
                                    "  ExtendedPort: -56"}));
}

TEST_F(CallingExportsTest, SecondOpenOfTheSameLineReturnsAtOnce) {
    OpenLine();
    // Opens are compared relative to this count, so the test does not depend on how often the
    // session was opened before.
    const int opens = ProbeSerialSessionForTest().opens;
    NewEntries();
    EXPECT_EQ(OpenConnection("QW-1", 1, kPort, 9600, 0, 100, 0), 0);
    EXPECT_EQ(ProbeSerialSessionForTest().opens, opens);
    // One entry shows that the call is logged before the early return and that the voice module is
    // not looked up again.
    EXPECT_EQ(EntryNames(NewEntries()), std::vector<std::string>{"OpenConnection"});

    // Another speed reopens the line.
    EXPECT_EQ(OpenConnection("QW-1", 1, kPort, 19200, 0, 100, 0), 0);
    EXPECT_EQ(ProbeSerialSessionForTest().opens, opens + 1);
}

TEST_F(CallingExportsTest, LineThatDoesNotOpenGives102AndNothingIsSent) {
    // kMissingPort is mapped to a device path that does not exist, so the open itself fails with
    // 102. Sending without an open line then gives 201.
    EXPECT_EQ(OpenConnection("QW-1", 1, kMissingPort, 9600, 0, 100, 0), 102);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A101"), 201);
    // Before any OpenConnection and after CloseConnection alike.
    OpenLine();
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A101"), 201);
    EXPECT_TRUE(pty_.Silent());
}

TEST_F(CallingExportsTest, CloseConnectionForgetsTheLineButNotTheState) {
    OpenLine();
    ASSERT_EQ(InitLED(2, 0, 0, 96, 16, 1, 6), 0);
    ASSERT_EQ(SetLedShowStyle(2, "L1", 5, 0, 2, 0), 0);
    // No reply is queued, so this send is not acknowledged, yet window 4 is recorded, as the last
    // check shows.
    SendStrToLed(2, 4, "L1", 0, 0, "A");
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_FALSE(ProbeSerialSessionForTest().open);
    EXPECT_EQ(ProbeSerialSessionForTest().portName, "");
    // Follows from the Width of 96 passed above: 96 / 16 = 6.
    EXPECT_EQ(CallingService().ModuleCount, 6);
    EXPECT_EQ(CallingService().Style.Speed, 5);
    EXPECT_EQ(CallingService().WindowList, std::vector<std::int32_t>{4});
}

TEST_F(CallingExportsTest, ReplyResultsArePassedThrough) {
    OpenLine();
    SetReceiveTimeOutValue(100);  // room for the reply to be read whole
    struct Case {
        const char* what;
        Bytes reply;
        int result;
    };
    // A refusal is 18 bytes long, carries its own length in byte 4 and ends in a character code;
    // the '2' here comes back as result 3.
    Bytes refused(18, 0x00);
    refused[0] = 0xFE;
    refused[3] = 0x89;
    refused[4] = 18;
    refused[17] = '2';
    const Case cases[] = {
        {"accepted", B({0xFE, 0x97, 0x00, 0x06, 0x00, 0x00, '1', 0x00}), 0},
        {"refused", refused, 3},
        {"garbage", B({0x12, 0x34}), 1},
    };
    for (const Case& c : cases) {
        // The reply has to be waiting before the call, because SendStrToLed reads it before
        // returning and the test runs on the same thread.
        pty_.Reply(c.reply);
        EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A101"), c.result) << c.what;
        // Reading the frame also empties the master side, so the next round sees just its own
        // frame.
        EXPECT_EQ(pty_.ReadFrame().size(), 63u) << c.what;
    }
    SetReceiveTimeOutValue(10);
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "A101"), 1) << "no reply";
}

TEST_F(CallingExportsTest, OnlyLedTypeTwoSends) {
    OpenLine();
    EXPECT_EQ(SendStrToLed(0, 1, "L1", 0, 0, "A101"), 0);
    EXPECT_EQ(SendStrToLed(1, 1, "L1", 0, 0, "A101"), 0);
    // A window is remembered for ClearLED when a type 2 send reaches the line; other types return
    // 0 without leaving a trace in the list.
    EXPECT_TRUE(CallingService().WindowList.empty());
    EXPECT_TRUE(pty_.Silent());

    ASSERT_EQ(SetLedShowStyle(1, "L1", 5, 0, 1, 2), 0);
    EXPECT_EQ(CallingService().Style.Speed, 1) << "other types leave the style alone";
    ASSERT_EQ(ClearLED(1), 0);
    EXPECT_TRUE(pty_.Silent());
}

TEST_F(CallingExportsTest, SetLedShowStyleStoresTheChosenStyle) {
    struct Case {
        int speed, in, format;
        ShowStyle expected;  // Speed, StayTime, LoopCount, EffectMode, Alignment
    };
    // Speeds 9 and -1 fall back to 1, while 0 and 7 are kept. In 2 and In 3 share effect mode 2
    // and differ in stay time, 1 against 0; In 2, 3 and 4 force alignment 0 whatever Format says,
    // and In 5 behaves like In 0. The Wait of 99 appears in no stored field.
    const Case cases[] = {
        {7, 0, 1, {7, 1, 65535, 0, 1}},   {9, 0, 2, {1, 1, 65535, 0, 2}}, {-1, 0, 0, {1, 1, 65535, 0, 0}},
        {0, 1, 2, {0, 255, 65535, 1, 2}}, {2, 2, 2, {2, 1, 65535, 2, 0}}, {2, 3, 1, {2, 0, 65535, 2, 0}},
        {2, 4, 1, {2, 0, 65535, 4, 0}},   {2, 5, 1, {2, 1, 65535, 0, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetLedShowStyle(2, "L1", c.speed, 99, c.in, c.format), 0);
        // Nothing resets the state between rows, so each call must also overwrite what the row
        // before left behind.
        const ShowStyle& s = CallingService().Style;
        EXPECT_EQ(s.Speed, c.expected.Speed) << c.speed << "/" << c.in;
        EXPECT_EQ(s.StayTime, c.expected.StayTime) << c.speed << "/" << c.in;
        EXPECT_EQ(s.LoopCount, c.expected.LoopCount) << c.speed << "/" << c.in;
        EXPECT_EQ(s.EffectMode, c.expected.EffectMode) << c.speed << "/" << c.in;
        EXPECT_EQ(s.Alignment, c.expected.Alignment) << c.speed << "/" << c.in;
    }
}

TEST_F(CallingExportsTest, SendStrToLedLogsTwiceAndCountsWindows) {
    OpenLine();
    NewEntries();
    // Len counts bytes, not characters: "A101 " is five and the double-byte character adds two,
    // giving 7.
    SendStrToLed(2, 3, "L%d", -1, 4, "A101 \xB2\xE2");
    SendStrToLed(2, 3, "L1", 0, 0, "B");
    SendStrToLed(0, 9, "L1", 0, 0, "C");
    const std::string first =
        "LedType: 2  LogicID: L%d  LEDNo: 3  Where: 4294967295  Cols: 4"
        "  PcString: A101 \xB2\xE2  Len: 7";
    const std::string second = "LedType: 2  LogicID: L1  LEDNo: 3  Where: 0  Cols: 0  PcString: B  Len: 1";
    const std::string other = "LedType: 0  LogicID: L1  LEDNo: 9  Where: 0  Cols: 0  PcString: C  Len: 1";
    // A type 2 send logs its arguments twice and then the number of windows. The count stays at 1
    // because both sends address window 3; the type 0 send logs once and gives no count.
    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{
                                {"SendStrToLed", first},
                                {"SendStrToLed", first},
                                {kWindowCount, "1"},
                                {"SendStrToLed", second},
                                {"SendStrToLed", second},
                                {kWindowCount, "1"},
                                {"SendStrToLed", other},
                            }));
}

TEST_F(CallingExportsTest, ClearLedBlanksEveryWindowWrittenToInFirstUseOrder) {
    OpenLine();
    // The second send to window 3 must neither add a duplicate nor move it behind window 1.
    for (int ledNo : {3, 1, 3}) {
        SendStrToLed(2, ledNo, "L1", 0, 0, "A101");
        pty_.ReadFrame();
    }
    EXPECT_EQ(CallingService().WindowList, (std::vector<std::int32_t>{3, 1}));
    NewEntries();

    EXPECT_EQ(ClearLED(2), 0);
    for (int ledNo : {3, 1}) {
        const Bytes frame = pty_.ReadFrame();
        ASSERT_EQ(frame.size(), 63u);
        EXPECT_EQ(frame[1], ledNo);
        // Offset 34 is 18 header bytes, 12 bytes of block head and 4 of window mark, so these are
        // the first three text cells, each a space followed by 0x01.
        EXPECT_EQ(Bytes(frame.begin() + 34, frame.begin() + 40), B({0x20, 0x01, 0x20, 0x01, 0x20, 0x01}));
    }
    EXPECT_TRUE(pty_.Silent());
    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{
                                {"ClearLED", "LedType: 2"},
                                {"ClearAddr", "LedAddr" + kColon + "3"},
                                {"ClearAddr", "LedAddr" + kColon + "1"},
                            }));
    // Clearing keeps the list, so a later ClearLED would blank the same windows again.
    EXPECT_EQ(CallingService().WindowList, (std::vector<std::int32_t>{3, 1}));
}

TEST_F(CallingExportsTest, ClearLedUsesUpAPendingFlash) {
    OpenLine();
    SendStrToLed(2, 5, "L1", 0, 0, "A");
    pty_.ReadFrame();
    ASSERT_EQ(SetLedShowStyle(2, "L1", 1, 0, 1, 0), 0);
    EXPECT_EQ(ClearLED(2), 0);
    // Byte 26 is the flash length of the first block, 18 + 8. It equals the length of the flashing
    // text, so 2 stands for a two-byte blanking text.
    EXPECT_EQ(pty_.ReadFrame()[26], 2) << "the blanking text flashes";
    EXPECT_EQ(CallingService().Style.EffectMode, 0);
    // Using up the flash resets the effect mode but leaves the loop count at 1 instead of the
    // 65535 that SetLedShowStyle stores.
    EXPECT_EQ(CallingService().Style.LoopCount, 1);
}

TEST_F(CallingExportsTest, ClearLedOnAClosedLineStillWalksEveryWindow) {
    OpenLine();
    SendStrToLed(2, 2, "L1", 0, 0, "A");
    SendStrToLed(2, 7, "L1", 0, 0, "A");
    ASSERT_EQ(CloseConnection(), 0);
    NewEntries();
    // The result stays 0 although nothing can be sent; the ClearAddr entries show that a failed
    // window does not end the walk.
    EXPECT_EQ(ClearLED(2), 0);
    EXPECT_EQ(EntryNames(NewEntries()), (std::vector<std::string>{"ClearLED", "ClearAddr", "ClearAddr"}));
}

TEST_F(CallingExportsTest, OtherEntriesOfTheFamily) {
    OpenLine();
    NewEntries();
    EXPECT_EQ(InitLED(2, -3, 4, 128, -16, -1, 2), 0);
    EXPECT_EQ(ClearLED(0), 0);
    EXPECT_EQ(SetLedShowStyle(2, "W1", 3, -1, 2, 1), 0);
    EXPECT_EQ(GetDeviceStatus("ok 50%"), 0);
    EXPECT_EQ(CloseConnection(), 0);
    // Left, Top, Width and Height are logged signed, Rows unsigned. FreeDllLibrary appears because
    // OpenLine had loaded the voice module, and it follows the CloseConnection entry.
    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{
                                {"InitLED",
                                 "LedType: 2  Left: -3  Top: 4  Width: 128  Height: -16"
                                 "  Rows: 4294967295  Cols: 2"},
                                {"ClearLED", "LedType: 0"},
                                {"SetLedShowStyle",
                                 "LedType: 2  LogicID: W1  Speed: 3  Wait: 4294967295"
                                 "  In: 2  Format: 1"},
                                {"GetDeviceStatus", "DeviceStatus: ok 50%"},
                                {"CloseConnection", "Close"},
                                {"FreeDllLibrary", "VoicePlay.dll"},
                            }));
}

TEST_F(CallingExportsTest, NullTextsAreLoggedEmptyAndNeverSent) {
    // A null model name fails with 102 even though kPort leads to a working line.
    EXPECT_EQ(OpenConnection(nullptr, 1, kPort, 9600, 0, 100, 0), 102);
    EXPECT_FALSE(ProbeSerialSessionForTest().open);
    OpenLine();
    NewEntries();

    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, nullptr), 201);
    EXPECT_EQ(SendStrToLed(2, 1, nullptr, 0, 0, "A"), 201);
    // Unlike the sends, this call accepts a null LogicID and still stores the style.
    EXPECT_EQ(SetLedShowStyle(2, nullptr, 4, 0, 0, 0), 0);
    EXPECT_EQ(CallingService().Style.Speed, 4);
    EXPECT_EQ(GetDeviceStatus(nullptr), 0);
    // The module is bound by OpenLine, so the 201 comes from the null queue number and not from a
    // missing entry.
    EXPECT_EQ(SendAudio(1, 2, nullptr, 3), 201);
    EXPECT_TRUE(pty_.Silent());
    EXPECT_TRUE(CallingService().WindowList.empty());

    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{
                                {"SendStrToLed",
                                 "LedType: 2  LogicID: L1  LEDNo: 1  Where: 0  Cols: 0"
                                 "  PcString:   Len: 0"},
                                {"SendStrToLed",
                                 "LedType: 2  LogicID:   LEDNo: 1  Where: 0  Cols: 0"
                                 "  PcString: A  Len: 1"},
                                {"SetLedShowStyle", "LedType: 2  LogicID:   Speed: 4  Wait: 0  In: 0  Format: 0"},
                                {"GetDeviceStatus", "DeviceStatus: "},
                                {"SendAudio", "AudioType: 1  AudioNo: 2  QueueNo:   WndNo: 3"},
                            }));
}

TEST_F(CallingExportsTest, UnwritableLogChangesNoResult) {
    // The name has to be free before a regular file can take the place of the directory.
    std::filesystem::remove_all("cs_logs");
    { std::ofstream("cs_logs") << "a file where the log directory belongs"; }

    EXPECT_EQ(OpenConnection("QW-1", 1, kPort, 9600, 0, 100, 0), 0);
    EXPECT_EQ(InitLED(2, 0, 0, 128, 16, 1, 8), 0);
    EXPECT_EQ(SetLedShowStyle(2, "L1", 1, 0, 0, 0), 0);
    // The 1 is the usual result of a missing reply, not a sign of the blocked log.
    EXPECT_EQ(SendStrToLed(2, 1, "L1", 0, 0, "ABC"), 1);
    EXPECT_EQ(pty_.ReadFrame().size(), 63u);
    EXPECT_EQ(SendStrToLed(0, 1, "L1", 0, 0, "ABC"), 0);
    EXPECT_EQ(ClearLED(2), 0);
    EXPECT_EQ(pty_.ReadFrame().size(), 63u);
    EXPECT_EQ(GetDeviceStatus("ok"), 0);
    // The test module computes 1 * 1000 + 2 * 100 + 3 * 10 + 4. After CloseConnection it is
    // unloaded and the same call gives 201.
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 1234);
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 201);
    EXPECT_TRUE(std::filesystem::is_regular_file("cs_logs"));
}

}  // namespace
}  // namespace tavex::calling_test
