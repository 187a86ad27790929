// SPDX-License-Identifier: Apache-2.0
#include "metrics_server.h"

#include <httplib.h>

#include <cstdlib>

namespace tavexgw {

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    port = std::atoi(digits.c_str());
    host = text.substr(0, colon);
    return port >= 1 && port <= 65535;
}

MetricsServer::MetricsServer(std::function<std::string()> metrics, std::function<Health()> health)
    : metrics_(std::move(metrics)), health_(std::move(health)), server_(std::make_unique<httplib::Server>()) {}

MetricsServer::~MetricsServer() { Stop(); }

bool MetricsServer::Start(const std::string& where, std::string& error) {
    std::string host;
    int port = 0;
    if (!SplitHostPort(where, host, port)) {
        error = "--metrics " + where + " is not ADDR:PORT";
        return false;
    }
    server_->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics_(), "text/plain; version=0.0.4; charset=utf-8");
    });
    server_->Get("/health", [this](const httplib::Request&, httplib::Response& response) {
        const Health h = health_();
        response.status = h.ok ? 200 : 503;
        response.set_content(h.ok ? "ok\n" : h.why + "\n", "text/plain; charset=utf-8");
    });
    if (!server_->bind_to_port(host, port)) {
        error = "cannot serve /metrics on " + where + " (another program listens there, or no such address)";
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void MetricsServer::Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

}  // namespace tavexgw
