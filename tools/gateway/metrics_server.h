// SPDX-License-Identifier: Apache-2.0
// The gateway's plain HTTP page for operators (`--metrics ADDR:PORT`): /health answers
// 200 "ok" while the gateway can do its work and 503 with the reason when it cannot;
// /metrics gives the Prometheus text of its counters. Served by a thread of its own.
#pragma once

#include <functional>
#include <string>

struct MHD_Daemon;

namespace tavexgw {

struct Health {
    bool ok = true;
    std::string why;  // when not ok
};

class MetricsServer {
public:
    MetricsServer(std::function<std::string()> metrics, std::function<Health()> health);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // "ADDR:PORT" (an IPv4 address); false with `error` when it is not that or cannot be
    // listened on.
    bool Start(const std::string& where, std::string& error);
    void Stop();

    // For the daemon's callback.
    const std::function<std::string()>& metrics() const { return metrics_; }
    const std::function<Health()>& health() const { return health_; }

private:
    std::function<std::string()> metrics_;
    std::function<Health()> health_;
    MHD_Daemon* daemon_ = nullptr;
};

// Splits "ADDR:PORT"; false when it is not of that form or the port is out of range.
bool SplitHostPort(const std::string& text, std::string& host, int& port);

}  // namespace tavexgw
