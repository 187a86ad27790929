// SPDX-License-Identifier: Apache-2.0
// Command line of tavex-cardsim.
#pragma once

#include <string>
#include <vector>

#include "cardsim/lines/link_faults.h"
#include "cardsim/panel/panel_options.h"
#include "cardsim/reply_policy.h"

namespace cardsim {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAddressInUse = 3;
inline constexpr int kExitStartFailed = 4;

struct Options {
    std::string address = "127.0.0.2";
    int udpPort = 8800;
    int tcpPort = 8900;
    bool listen = false;  // UDP + TCP listener (the default when no other line is named)
    std::string connect;  // HOST:PORT[,HOST:PORT...] of a host's card servers
    bool serial = false;
    std::string link;  // symlink to the pseudo-terminal
    std::string rs485Address = "1";
    bool anyAddress = false;
    std::string replyText = "accept";
    std::vector<ReplyPolicy> reply;
    std::string statePath;
    std::string eventsPath;  // empty: standard output
    std::string logPath;
    std::string pcapPath;      // packet capture of everything received and sent
    int idleMs = 300;          // a partial frame older than this is given up
    bool greet = true;         // speak first on each accepted TCP connection
    LinkFaultSettings faults;  // --drop, --delay, ...: the link misbehaves on purpose
    panel::PanelOptions panel;
};

// Fills `options`; on failure `error` says why. `help` is set for -h/--help.
bool ParseOptions(int argc, char** argv, Options& options, bool& help, std::string& error);

const char* UsageText();

}  // namespace cardsim
