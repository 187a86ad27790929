// SPDX-License-Identifier: Apache-2.0
#include "gateway_log.h"

#include <cstdio>

namespace tavexgw {

// Turns a level's name into a LogLevel and writes tagged lines to standard error. Names match
// exactly, in lower case; for other text the parser returns false and leaves the caller's level as
// it was.
bool ParseLogLevel(const std::string& text, LogLevel& level) {
    if (text == "error") level = LogLevel::Error;
    else if (text == "warning") level = LogLevel::Warning;
    else if (text == "info") level = LogLevel::Info;
    else if (text == "debug") level = LogLevel::Debug;
    else return false;
    return true;
}

// Info and debug lines get an empty tag, so they look alike in the output.
void GatewayLog::Write(LogLevel level, const std::string& line) const {
    if (!Wants(level)) return;
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // One write per line, so that lines of several threads never interleave.
    std::fprintf(stderr, "tavex-gateway %s: %s%s\n", id_.c_str(), tag, line.c_str());
}

void GatewayLog::Trace(const std::string& line) const {
    std::fprintf(stderr, "tavex-gateway %s: trace %s\n", id_.c_str(), line.c_str());
}

}  // namespace tavexgw
