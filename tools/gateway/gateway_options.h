// SPDX-License-Identifier: Apache-2.0
// Command line of tavex-gateway.
#pragma once

#include <string>

#include "gateway.h"

namespace tavexgw {

inline constexpr int kExitUsage = 64;
inline constexpr int kExitUnavailable = 69;  // the broker or the card server port

// Fills `config`; false with `error` set on a mistake. `help` is set for --help.
bool ParseGatewayOptions(int argc, char** argv, GatewayConfig& config, bool& help, std::string& error);

const char* GatewayUsage();

}  // namespace tavexgw
