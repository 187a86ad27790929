// SPDX-License-Identifier: Apache-2.0
// The gateway's log on standard error, one line an event: "tavex-gateway ID: text" for
// what it does, with "warning:" or "error:" before what needs an operator's eye.
#pragma once

#include <string>

namespace tavexgw {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// "error", "warning", "info", "debug".
bool ParseLogLevel(const std::string& text, LogLevel& level);

class GatewayLog {
public:
    GatewayLog(std::string id, LogLevel level) : id_(std::move(id)), level_(level) {}
    bool Wants(LogLevel level) const { return level <= level_; }
    void Write(LogLevel level, const std::string& line) const;
    // A line of --trace: asked for, so written whatever the level.
    void Trace(const std::string& line) const;

private:
    std::string id_;
    LogLevel level_;
};

}  // namespace tavexgw
