// SPDX-License-Identifier: Apache-2.0
// Files the library reads (pictures) and appends to (the call log) must be regular files:
// a FIFO or a device at such a path would block the host's call for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "calling/call_log.h"
#include "images/bitmap_decoder.h"
#include "platform/platform.h"
#include "protocol/send_result.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace tavex {
namespace {

constexpr int kWaitMs = 3000;
constexpr platform::LocalTime kDate{2024, 3, 5, 2, 23, 59, 58};

enum class FifoUse { Read, Write };

// Runs the call on a thread. If it has not returned within kWaitMs it is stuck opening the
// FIFO: the other end is opened to release it, and false is returned.
bool ReturnsWithoutBlocking(const std::string& fifo, FifoUse use, const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        call();
        done = true;
    });
    const auto deadline = platform::monotonic_ms() + kWaitMs;
    while (!done && platform::monotonic_ms() < deadline) platform::sleep_ms(1);
    const bool returned = done;
    if (!returned) {
        // A reader waits for a writer and the other way round. The read end stays open
        // until the caller is done, so its write cannot raise SIGPIPE.
        const int other = ::open(fifo.c_str(), (use == FifoUse::Read ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
        if (use == FifoUse::Read) ::close(other);
        caller.join();
        if (use == FifoUse::Write) ::close(other);
    } else {
        caller.join();
    }
    return returned;
}

class RegularFiles : public ::testing::Test {
protected:
    std::string MakeFifo(const std::filesystem::path& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path.string();
    }
    test::TempDir dir_;
};

TEST_F(RegularFiles, PictureAtAFifoIsRefusedAtOnce) {
    const std::string fifo = MakeFifo(dir_.Path("picture.bmp"));
    bool decoded = true;
    EXPECT_TRUE(ReturnsWithoutBlocking(fifo, FifoUse::Read, [&] { decoded = DecodeBitmapFile(fifo).has_value(); }));
    EXPECT_FALSE(decoded);
    // Refused before anything is sent, so no card is needed.
    const std::string card = test::TestAddress(0);
    int result = -1;
    EXPECT_TRUE(ReturnsWithoutBlocking(fifo, FifoUse::Read, [&] {
        result = SendMultimedia_Net(fifo.c_str(), card.c_str(), 1, 1, 0, 0, 16, 8, 0, 0, 0);
    }));
    EXPECT_EQ(result, SendResult::Failed);
    // A directory is no picture either; a regular file still is.
    EXPECT_FALSE(DecodeBitmapFile(dir_.Path("")));
    const std::string real = dir_.Write("real.bmp", test::EncodeBmp(test::TestImage(3, 2, test::kBlack)));
    const auto bitmap = DecodeBitmapFile(real);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 3);
}

TEST_F(RegularFiles, CallLogAtAFifoSkipsTheEntry) {
    const std::filesystem::path logs = std::filesystem::path(dir_.Path("")) / "cs_logs";
    std::filesystem::create_directory(logs);
    const std::string fifo = MakeFifo(logs / CallLogFileName(kDate));
    EXPECT_TRUE(ReturnsWithoutBlocking(fifo, FifoUse::Write,
                                       [&] { WriteCallLogAt(dir_.Path(""), kDate, kDate, "InitLED", "LedType: 1"); }));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
}  // namespace tavex
