// SPDX-License-Identifier: Apache-2.0
#include "metrics_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

namespace tavexgw {
namespace {

// Operators' tools, not a public site: a few at a time, idle ones let go.
constexpr unsigned kConnectionLimit = 32;
// Both limits travel through MHD's variable arguments, which are read back as unsigned int, so the
// type must stay unsigned.
constexpr unsigned kIdleTimeoutSeconds = 10;

MHD_Result Send(MHD_Connection* connection, unsigned status, const std::string& body, const char* type) {
    // The body is often a temporary that is gone before MHD sends it, hence the copy.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    // MHD_NO makes MHD close the connection without an answer.
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // Gives up only our reference; a queued response holds its own until it is sent.
    MHD_destroy_response(response);
    return queued;
}

// Runs on the daemon's thread, with the MetricsServer given in Start as `cls`, so both functions
// are called while the gateway's other threads work.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t*, void**) {
    const auto* server = static_cast<const MetricsServer*>(cls);
    // HEAD takes the same path as GET; MHD leaves out the body itself.
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
        return Send(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "GET only\n", "text/plain; charset=utf-8");
    }
    if (std::strcmp(url, "/metrics") == 0) {
        return Send(connection, MHD_HTTP_OK, server->metrics()(), "text/plain; version=0.0.4; charset=utf-8");
    }
    if (std::strcmp(url, "/health") == 0) {
        // Asked once, so that status and reason come from the same look at the gateway.
        const Health h = server->health()();
        return Send(connection, h.ok ? MHD_HTTP_OK : MHD_HTTP_SERVICE_UNAVAILABLE, h.ok ? "ok\n" : h.why + "\n",
                    "text/plain; charset=utf-8");
    }
    return Send(connection, MHD_HTTP_NOT_FOUND, "/health and /metrics only\n", "text/plain; charset=utf-8");
}

}  // namespace

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    // The last colon splits, so "::1:9464" gives host "::1", which Start then refuses as not IPv4.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    // Digits only rules out signs and spaces, and five of them at most keep atoi within int: 99999
    // converts and then fails the range check. By then `host` and `port` have been written, so use
    // them only after true.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    port = std::atoi(digits.c_str());
    host = text.substr(0, colon);
    return port >= 1 && port <= 65535;
}

MetricsServer::MetricsServer(std::function<std::string()> metrics, std::function<Health()> health)
    : metrics_(std::move(metrics)), health_(std::move(health)) {}

MetricsServer::~MetricsServer() { Stop(); }

bool MetricsServer::Start(const std::string& where, std::string& error) {
    std::string host;
    int port = 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!SplitHostPort(where, host, port) || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "--metrics " + where + " is not ADDR:PORT with an IPv4 address";
        return false;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The daemon keeps `this` for Answer, so the object must outlive it. One internal thread
    // serves all connections, and a slow metrics function holds up the others.
    daemon_ = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG, static_cast<std::uint16_t>(port),
                               nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR, &address,
                               MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT,
                               kIdleTimeoutSeconds, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        error = "cannot serve /metrics on " + where + " (another program listens there, or no such address)";
        return false;
    }
    return true;
}

void MetricsServer::Stop() {
    // Allows a call before Start, after a failed one, or twice, as when main stops the server and
    // the destructor follows.
    if (daemon_ == nullptr) return;
    // Returns after the daemon's thread has ended, so neither function is called from here on.
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

}  // namespace tavexgw
