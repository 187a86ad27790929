// SPDX-License-Identifier: Apache-2.0
// A send whose memory runs out, at each of its allocations in turn, must still end with a
// result and leave nothing open behind: no descriptor, and no socket that keeps holding
// the local port BindNetworkCard set.
//
// Addresses 127.205.0.x and local ports 12600 and up belong to this program.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <thread>

#include "tavex.h"

namespace {

// The allocation that fails: counted down on the thread that armed it, once.
thread_local long allocationsBeforeFailure = -1;  // -1: none fails
thread_local bool failureInjected = false;

void* Allocate(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        failureInjected = true;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

bool LocalPortIsFree(std::uint16_t port) {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    close(probe);
    return bound;
}

struct Way {
    const char* name;
    int netMode;
    const char* card;  // nothing answers there
    std::uint16_t localPort;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class OutOfMemory : public ::testing::TestWithParam<Way> {};

TEST_P(OutOfMemory, EverySendFailsCleanlyWhereverMemoryRunsOut) {
    const Way& way = GetParam();
    SetReceiveTimeOut(10);
    BindNetworkCard("127.0.0.1", way.localPort);
    const std::size_t descriptors = OpenDescriptors();

    for (long failAt = 0;; ++failAt) {
        int result = -1;
        bool injected = false;
        // A fresh thread each time: the UDP socket a thread keeps is closed when it ends,
        // so whatever is still open afterwards was left behind.
        std::thread sender([&] {
            allocationsBeforeFailure = failAt;
            result = StartPlay_Net(way.card, way.netMode);
            injected = failureInjected;
            allocationsBeforeFailure = -1;
        });
        sender.join();
        if (!injected) break;  // the send needed fewer allocations: every one has failed once

        EXPECT_TRUE(result == 1 || result == 2) << "allocation " << failAt << ": " << result;
        EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << failAt;
        EXPECT_TRUE(LocalPortIsFree(way.localPort)) << "allocation " << failAt;
        ASSERT_LT(failAt, 1000) << "the send never stopped allocating";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OutOfMemory,
                         ::testing::Values(Way{"udp", 1, "127.205.0.1", 12601},
                                           Way{"tcp_client", 2, "127.205.0.2", 12602},
                                           Way{"via_server", 3, "127.205.0.3", 12603}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
