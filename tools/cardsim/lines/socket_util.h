// SPDX-License-Identifier: Apache-2.0
// Small socket helpers shared by the network lines.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace cardsim {

sockaddr_in MakeAddress(const std::string& ip, int port);
std::string PeerText(const sockaddr_in& address);

// Sends all bytes on a connected non-blocking socket, waiting briefly for room;
// never raises SIGPIPE.
bool SendAll(int fd, const std::uint8_t* data, std::size_t count);

// The frame a card sends first on a new TCP connection, and the answer it gives the
// server's greeting: the card's clock as "1#" + 16 digits + "#050#" under command 0x62.
std::string ClockDigits();
std::string CardHello();

// Why a bind failed, and the exit code for it.
int BindExitCode(int error);
std::string BindFailureText(const std::string& what, const std::string& ip, int port, int error);

}  // namespace cardsim
