// SPDX-License-Identifier: Apache-2.0
// The gateway's plain HTTP page for operators (`--metrics ADDR:PORT`): /health answers
// 200 "ok" while the gateway can do its work and 503 with the reason when it cannot;
// /metrics gives the Prometheus text of its counters. Served by a thread of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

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

    // "ADDR:PORT"; false with `error` when it is not that or cannot be listened on.
    bool Start(const std::string& where, std::string& error);
    void Stop();

private:
    std::function<std::string()> metrics_;
    std::function<Health()> health_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

// Splits "ADDR:PORT" (an IPv4 address, or a name that resolves to one); false when it is
// not of that form or the port is out of range.
bool SplitHostPort(const std::string& text, std::string& host, int& port);

}  // namespace tavexgw
