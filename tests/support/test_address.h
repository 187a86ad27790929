// SPDX-License-Identifier: Apache-2.0
// Loopback addresses and card-server ports handed out by construction, so that tests run
// in parallel (each test is its own process under ctest) never share a socket.
//
// Every GoogleTest test gets a block of kSlotsPerTest addresses and ports derived from its
// registration index in this binary, which is the same in every process of one build.
// Addresses lie in 127.16.0.1 .. 127.127.255.254; card-server ports in 20000 .. 32767.
// Programs outside this binary (demo, command-line, bindings, Windows legs) use their own
// 127.2xx.0.0/16 ranges and 47xxx ports, listed in tests/README.md.
#pragma once

#include <cstdint>
#include <string>

namespace tavex::test {

inline constexpr int kSlotsPerTest = 8;

// The running test's registration index (0 for the first test registered).
int TestIndex();

// A loopback address that belongs to the running test alone; slot 0..kSlotsPerTest-1.
std::string TestAddress(int slot = 0);

// A TCP port for OpenServer that belongs to the running test alone; the same number
// serves as the test's own local UDP port (BindNetworkCard).
std::uint16_t TestServerPort(int slot = 0);

// Source addresses for client sockets only (bound to port 0), for tests that need many
// distinct peers; n = 0 .. 65023. They come from the top of this binary's range, far
// above what TestAddress hands out, and may repeat across tests: a client socket bound
// to port 0 never clashes with another socket.
std::string TestClientAddress(int n);

}  // namespace tavex::test
