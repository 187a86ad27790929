// SPDX-License-Identifier: Apache-2.0
#include "support/test_address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace tavex::test {
namespace {

constexpr int kFirstOctet2 = 16;
constexpr int kLastOctet2 = 127;
constexpr int kHostsPerOctet3 = 254;  // .1 .. .254
constexpr int kFirstServerPort = 20000;
constexpr int kLastServerPort = 32767;

void CheckSlot(int slot) {
    if (slot < 0 || slot >= kSlotsPerTest) throw std::out_of_range("test address slot");
}

}  // namespace

int TestIndex() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    const auto* current = unit->current_test_info();
    // Outside a test body, for example in a static initialiser, there is no index to derive
    // anything from.
    if (current == nullptr) throw std::logic_error("TestIndex outside a running test");
    // Counts over every registered test, not only the ones the filter selected, so the
    // index does not depend on how ctest runs the binary.
    int index = 0;
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const auto* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const auto* info = suite->GetTestInfo(t);
            if (info == current) return index;
            ++index;
        }
    }
    throw std::logic_error("running test not found among the registered ones");
}

// Test 100, slot 3: n = 803, so the last octet is 1 + 803 % 254 = 42 and the rest is 3, giving
// 127.16.3.42. The last octet is never 0 or 255.
std::string TestAddress(int slot) {
    CheckSlot(slot);
    const long n = static_cast<long>(TestIndex()) * kSlotsPerTest + slot;
    const long octet4 = 1 + n % kHostsPerOctet3;
    const long rest = n / kHostsPerOctet3;
    const long octet3 = rest % 256;
    const long octet2 = kFirstOctet2 + rest / 256;
    if (octet2 > kLastOctet2) throw std::out_of_range("too many tests for the address range");
    return "127." + std::to_string(octet2) + "." + std::to_string(octet3) + "." + std::to_string(octet4);
}

std::uint16_t TestServerPort(int slot) {
    CheckSlot(slot);
    // Test 100, slot 3 gets 20803. The range has room for 1596 tests of 8 slots.
    const long port = kFirstServerPort + static_cast<long>(TestIndex()) * kSlotsPerTest + slot;
    if (port > kLastServerPort) throw std::out_of_range("too many tests for the port range");
    return static_cast<std::uint16_t>(port);
}

// n = 300 gives 127.127.1.47.
std::string TestClientAddress(int n) {
    if (n < 0 || n >= 256 * kHostsPerOctet3) throw std::out_of_range("test client address");
    return "127." + std::to_string(kLastOctet2) + "." + std::to_string(n / kHostsPerOctet3) + "." +
           std::to_string(1 + n % kHostsPerOctet3);
}

}  // namespace tavex::test
