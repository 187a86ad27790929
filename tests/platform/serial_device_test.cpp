// SPDX-License-Identifier: Apache-2.0
// The serial device against a pseudo-terminal: the test holds the master side and plays
// the card, the library opens the slave side by its path like any serial device.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/line_speed.h"

namespace tavex::platform {
namespace {

class SerialDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        device_ = open_serial_device(path_);
        ASSERT_NE(device_, nullptr);
        // A new terminal starts in line mode with echo, where bytes without a newline are held
        // back. The tests send such bytes, so the line is made raw before any of them runs.
        ASSERT_TRUE(device_->configure_line(9600));
    }

    void TearDown() override {
        device_.reset();
        // A test that closes the master itself sets master_ to -1, which keeps the descriptor from
        // being closed twice.
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    void CardWrites(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Our slave descriptor shares the terminal's input queue with the device under test,
    // so its readiness says the card's bytes have reached the line.
    void WaitUntilArrived() {
        pollfd entry{slave_, POLLIN, 0};
        ASSERT_EQ(poll(&entry, 1, 2000), 1);
    }

    // Collects until count bytes are there, or until 2 seconds pass without data or the read
    // fails. The caller gets what came so far, so it has to compare the result. The wait starts
    // anew for each chunk.
    std::string CardReads(std::size_t count) {
        std::string got;
        while (got.size() < count) {
            pollfd entry{master_, POLLIN, 0};
            if (poll(&entry, 1, 2000) != 1) break;
            char chunk[4096];
            ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::unique_ptr<SerialDevice> device_;
};

TEST_F(SerialDeviceTest, LineIsRawEightNoneOneAtTheAskedSpeed) {
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    before.c_cflag |= CRTSCTS;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);

    // Rates with and without a B-constant (the Windows rates 14400, 56000, 128000, 256000
    // have none), each as the driver took it; only a rate that is no rate fails.
    for (int rate : {9600, 14400, 56000, 250000, 12345, 115200}) {
        ASSERT_TRUE(device_->configure_line(rate)) << rate;
        EXPECT_EQ(test::LineSpeed(slave_), rate);
    }
    EXPECT_FALSE(device_->configure_line(0));
    EXPECT_FALSE(device_->configure_line(-9600));

    termios line{};
    ASSERT_EQ(tcgetattr(slave_, &line), 0);
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u) << "flow control is the driver's to keep";
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);

    // Every byte value crosses unchanged: CR, XON, XOFF, interrupt, NUL, DEL, 0xFF.
    const std::string bytes("\r\x11\x13\x03\x00\x7f\xff\n", 8);
    CardWrites(bytes);
    device_->set_timeouts({50, 0, 2000, 0, 0});
    std::uint8_t buffer[64] = {};
    ASSERT_EQ(device_->read(buffer, sizeof buffer), static_cast<int>(bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), bytes.size()), bytes);

    const std::string frame("\xfe\x5c\x4b\x89\r\n\x11\x00\xff", 9);
    ASSERT_TRUE(device_->write(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    EXPECT_EQ(CardReads(frame.size()), frame);
}

// One read with its limits on bytes and time. The lower time limit sits at or a little below the
// nominal end, the upper one leaves room for a busy machine. For 30 requested bytes at 2 ms each
// plus 20 ms the total is 80 ms, and the case accepts 70 to 1000.
struct ReadCase {
    const char* name;
    std::vector<std::string> pieces;  // the first is written before the read starts
    int gapMs;                        // between later pieces
    // Needed when all timeouts are zero: such a read does not wait, so it could run before the
    // bytes have crossed the terminal.
    bool waitForFirstPiece;
    SerialTimeouts timeouts;
    std::size_t capacity;
    int minBytes, maxBytes;
    int minMs, maxMs;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SerialReadTimeouts : public SerialDeviceTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SerialReadTimeouts, ReadEndsAsTheCommTimeoutsSay) {
    const ReadCase& c = GetParam();
    if (!c.pieces.empty()) CardWrites(c.pieces.front());
    if (c.waitForFirstPiece) WaitUntilArrived();
    ASSERT_TRUE(device_->set_timeouts(c.timeouts));

    // Sends the later pieces while the read is running. With fewer than two pieces the thread ends
    // at once.
    std::thread card([&] {
        for (std::size_t i = 1; i < c.pieces.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
            CardWrites(c.pieces[i]);
        }
    });
    std::vector<std::uint8_t> buffer(c.capacity);
    std::int64_t start = monotonic_ms();
    int got = device_->read(buffer.data(), buffer.size());
    std::int64_t elapsed = monotonic_ms() - start;
    // Joined before any further check, as leaving the function with a running thread would end the
    // whole process.
    card.join();

    EXPECT_GE(got, c.minBytes);
    EXPECT_LE(got, c.maxBytes);
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    // What was read must be a prefix of all pieces joined: four bytes of the trickle have to be
    // "abcd".
    std::string all;
    for (const std::string& piece : c.pieces) all += piece;
    if (got > 0) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), got),
                  all.substr(0, static_cast<std::size_t>(got)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialReadTimeouts,
    ::testing::Values(
        ReadCase{"NothingArrivesEndsAtTheTotal", {}, 0, false, {20, 0, 60, 0, 0}, 256, 0, 0, 50, 1000},
        ReadCase{"TotalCountsTheRequestedBytes", {}, 0, false, {0, 2, 20, 0, 0}, 30, 0, 0, 70, 1000},
        ReadCase{"SilenceAfterBytesEndsAtTheInterval", {"abc"}, 0, false, {40, 0, 5000, 0, 0}, 256, 3, 3, 30, 2500},
        ReadCase{"TwoPiecesWithinTheIntervalAreReadWhole",
                 {"abc", "defg"},
                 20,
                 false,
                 {400, 0, 5000, 0, 0},
                 256,
                 7,
                 7,
                 400,
                 4000},
        ReadCase{"FullBufferReturnsAtOnce", {"12345678"}, 0, false, {1000, 0, 5000, 0, 0}, 8, 8, 8, 0, 900},
        ReadCase{"TotalEndsASteadyTrickle",
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
                 30,
                 false,
                 {200, 0, 100, 0, 0},
                 256,
                 1,
                 9,
                 90,
                 1500},
        ReadCase{"AllZeroReturnsWhatIsThere", {"xy"}, 0, true, {0, 0, 0, 0, 0}, 256, 2, 2, 0, 500},
        ReadCase{"AllZeroWithNothingThereReturnsNothing", {}, 0, false, {0, 0, 0, 0, 0}, 256, 0, 0, 0, 500}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Closing the master hangs up the slave. The read has to answer -1, as 0 already means that
// nothing arrived in time.
TEST_F(SerialDeviceTest, ReadFailsWhenTheDeviceGoesAway) {
    close(master_);
    master_ = -1;
    device_->set_timeouts({20, 0, 50, 0, 0});
    std::uint8_t buffer[16];
    EXPECT_EQ(device_->read(buffer, sizeof buffer), -1);
}

TEST_F(SerialDeviceTest, WriteGivesUpAtTheTotalWhenNobodyReads) {
    device_->set_timeouts({0, 0, 0, 0, 50});
    // One mebibyte is more than the terminal buffers, so the write gets stuck and only the 50 ms
    // total can end it.
    std::vector<std::uint8_t> data(1 << 20, 0x55);
    std::int64_t start = monotonic_ms();
    EXPECT_FALSE(device_->write(data.data(), data.size()));
    std::int64_t elapsed = monotonic_ms() - start;
    EXPECT_GE(elapsed, 40);
    EXPECT_LE(elapsed, 3000);
}

TEST_F(SerialDeviceTest, WriteLargerThanTheLineBufferCompletesWhileTheCardReads) {
    device_->set_timeouts({0, 0, 0, 0, 0});
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::string received;
    // The card has to read at the same time: the write has no time limit here and could not finish
    // with a full buffer.
    std::thread card([&] { received = CardReads(data.size()); });
    EXPECT_TRUE(device_->write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    card.join();
    EXPECT_EQ(received.size(), data.size());
    // Compared as a bool, so a mismatch does not print 300000 bytes.
    EXPECT_TRUE(received == data);
}

TEST_F(SerialDeviceTest, OpenIsExclusiveUntilTheDeviceIsReleased) {
    // The device from SetUp still holds the line. Once it is released the path opens again, and
    // that second device is closed at the end of its statement.
    EXPECT_EQ(open_serial_device(path_), nullptr);
    device_.reset();
    EXPECT_NE(open_serial_device(path_), nullptr);
    EXPECT_EQ(open_serial_device("/dev/tavex-no-such-line"), nullptr);
}

TEST_F(SerialDeviceTest, PurgeDropsWhatTheCardSentBefore) {
    CardWrites("stale reply");
    // Without this wait the bytes could arrive after the purge and be read as fresh ones.
    WaitUntilArrived();
    device_->purge(true, true, true, true);
    device_->set_timeouts({0, 0, 0, 0, 0});
    std::uint8_t buffer[64];
    EXPECT_EQ(device_->read(buffer, sizeof buffer), 0);

    // A new byte shows that the line still works after the purge and that nothing stale precedes
    // it.
    CardWrites("z");
    WaitUntilArrived();
    ASSERT_EQ(device_->read(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'z');
}

}  // namespace
}  // namespace tavex::platform
