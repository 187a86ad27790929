// SPDX-License-Identifier: Apache-2.0
// Command line (and config file) of tavex-gateway.
#pragma once

#include <string>

#include "gateway.h"

namespace tavexgw {

inline constexpr int kExitUsage = 64;
inline constexpr int kExitUnavailable = 69;  // the broker or the card server port

struct GatewayRun {
    GatewayConfig config;
    std::string metrics;  // ADDR:PORT for /health and /metrics, empty: none
};

// Fills `run`; false with `error` set on a mistake. `help` is set, with the text, for --help.
bool ParseGatewayOptions(int argc, char** argv, GatewayRun& run, std::string& help, std::string& error);

}  // namespace tavexgw
