// SPDX-License-Identifier: Apache-2.0
// Loopback addresses and card-server ports of the tavex command's tests: 127.201.1.1 and
// up, ports 12200..12299, one of each per test by its registration index, so that
// tests run in parallel never share a socket. (127.201.0.x belongs to the install test,
// 127.201.255.x to the package check, 127.0.0.1 to the card reached as "localhost".)
#pragma once

#include <stdexcept>
#include <string>

#include "support/test_address.h"

namespace tavex::test {

inline std::string CliAddress() {
    const int n = TestIndex();
    if (n >= 250 * 250) throw std::out_of_range("too many tests for the address range");
    return "127.201." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
}

// The one test that reaches a card by the name "localhost" owns its address.
inline constexpr const char* kLocalhostCard = "127.0.0.1";

inline int CliServerPort() {
    const int port = 12200 + TestIndex();
    if (port > 12299) throw std::out_of_range("too many tests for the port range");
    return port;
}

}  // namespace tavex::test
