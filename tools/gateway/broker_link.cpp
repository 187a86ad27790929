// SPDX-License-Identifier: Apache-2.0
#include "broker_link.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace tavexgw {
namespace {

// The library wants one initialisation per process, before any handle.
void InitialiseOnce() {
    static const int done = [] {
        mosquitto_lib_init();
        return 0;
    }();
    (void)done;
}

std::string ReadPassword(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

}  // namespace

BrokerLink::BrokerLink(const BrokerSettings& settings) : settings_(settings) {
    InitialiseOnce();
    handle_ = mosquitto_new(settings_.clientId.empty() ? nullptr : settings_.clientId.c_str(), true, this);
    if (handle_ == nullptr) return;
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Commands and results are small messages each awaited at once: Nagle's algorithm
    // would hold every one back for the peer's delayed acknowledgement (about 40 ms).
    mosquitto_int_option(handle_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(handle_, OnConnectThunk);
    mosquitto_disconnect_callback_set(handle_, OnDisconnectThunk);
    mosquitto_message_callback_set(handle_, OnMessageThunk);
    mosquitto_log_callback_set(handle_, OnLogThunk);
    // A broker restart is seen within a second; a longer outage is tried every half minute.
    mosquitto_reconnect_delay_set(handle_, 1, 30, true);
}

BrokerLink::~BrokerLink() {
    if (handle_ == nullptr) return;
    if (looping_) {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
    }
    mosquitto_destroy(handle_);
}

void BrokerLink::SetWill(const std::string& topic, const std::string& payload) {
    if (handle_ == nullptr) return;
    mosquitto_will_set(handle_, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
}

void BrokerLink::SetHandlers(ConnectHandler onConnect, MessageHandler onMessage) {
    onConnect_ = std::move(onConnect);
    onMessage_ = std::move(onMessage);
}

bool BrokerLink::Connect(int timeoutMs, std::string& error) {
    const std::string where = "the broker at " + settings_.host + ":" + std::to_string(settings_.port);
    if (handle_ == nullptr) {
        error = "cannot create an MQTT client (out of memory, or the client id is not accepted)";
        return false;
    }
    if (!settings_.username.empty()) {
        password_ = settings_.passwordFile.empty() ? std::string() : ReadPassword(settings_.passwordFile);
        mosquitto_username_pw_set(handle_, settings_.username.c_str(),
                                  settings_.passwordFile.empty() ? nullptr : password_.c_str());
    }
    if (settings_.tls) {
        const char* cert = settings_.certFile.empty() ? nullptr : settings_.certFile.c_str();
        const char* key = settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str();
        const int rc = mosquitto_tls_set(handle_, settings_.caFile.c_str(), nullptr, cert, key, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the TLS files are not usable: " + std::string(mosquitto_strerror(rc));
            return false;
        }
        // The broker's certificate must name the host we asked for.
        mosquitto_tls_insecure_set(handle_, false);
    }
    const int rc = mosquitto_connect(handle_, settings_.host.c_str(), settings_.port, settings_.keepaliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        const int e = errno;
        std::lock_guard<std::mutex> hold(lock_);
        if (rc == MOSQ_ERR_TLS) {
            error = "refused " + where + ": its certificate did not pass the TLS check";
        } else {
            error = "cannot reach " + where + ": " +
                    (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(e)) : mosquitto_strerror(rc));
        }
        if (!lastError_.empty()) error += " (" + lastError_ + ")";
        return false;
    }
    if (mosquitto_loop_start(handle_) != MOSQ_ERR_SUCCESS) {
        error = "cannot start the MQTT network thread";
        return false;
    }
    looping_ = true;
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return first_ != First::Waiting; });
    switch (first_) {
    case First::Accepted: return true;
    case First::Refused:
        error = where + " refused the connection: " + mosquitto_connack_string(refusal_);
        break;
    case First::Closed:
        if (lastError_.find("SSL") != std::string::npos || lastError_.find("verification") != std::string::npos) {
            error = "refused " + where + ": its certificate did not pass the TLS check (" + lastError_ + ")";
        } else {
            error = "the connection to " + where + " ended before the broker accepted it";
            if (!lastError_.empty()) error += ": " + lastError_;
        }
        break;
    case First::Waiting:
        error = "no answer from " + where + " within " + std::to_string(timeoutMs) + " ms";
        if (!lastError_.empty()) error += " (" + lastError_ + ")";
        break;
    }
    hold.unlock();
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, true);
    looping_ = false;
    return false;
}

bool BrokerLink::Publish(const std::string& topic, const std::string& payload, bool retain) {
    return handle_ != nullptr && mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                                   payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
}

void BrokerLink::Subscribe(const std::string& topic) {
    if (handle_ != nullptr) mosquitto_subscribe(handle_, nullptr, topic.c_str(), 1);
}

void BrokerLink::Unsubscribe(const std::string& topic) {
    if (handle_ != nullptr) mosquitto_unsubscribe(handle_, nullptr, topic.c_str());
}

void BrokerLink::Disconnect() {
    if (handle_ == nullptr || !looping_) return;
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    looping_ = false;
}

void BrokerLink::OnConnectThunk(mosquitto*, void* self, int rc) {
    auto* link = static_cast<BrokerLink*>(self);
    bool refusedFirst = false;
    {
        std::lock_guard<std::mutex> hold(link->lock_);
        refusedFirst = link->first_ == First::Waiting && rc != 0;
        if (refusedFirst || link->first_ == First::Refused) {
            link->first_ = First::Refused;
            link->refusal_ = rc;
            link->changed_.notify_all();
            return;
        }
    }
    // Subscriptions made here are in place before Connect returns to its caller.
    if (rc == 0 && link->onConnect_) link->onConnect_();
    std::lock_guard<std::mutex> hold(link->lock_);
    if (link->first_ == First::Waiting) link->first_ = First::Accepted;
    link->changed_.notify_all();
}

void BrokerLink::OnDisconnectThunk(mosquitto*, void* self, int) {
    auto* link = static_cast<BrokerLink*>(self);
    std::lock_guard<std::mutex> hold(link->lock_);
    if (link->first_ == First::Waiting) link->first_ = First::Closed;
    link->changed_.notify_all();
}

void BrokerLink::OnMessageThunk(mosquitto*, void* self, const mosquitto_message* message) {
    auto* link = static_cast<BrokerLink*>(self);
    if (!link->onMessage_ || message->topic == nullptr) return;
    const std::string payload(static_cast<const char*>(message->payload),
                              message->payload == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen));
    link->onMessage_(message->topic, payload);
}

void BrokerLink::OnLogThunk(mosquitto*, void* self, int level, const char* text) {
    if (!(level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) || text == nullptr) return;
    auto* link = static_cast<BrokerLink*>(self);
    std::lock_guard<std::mutex> hold(link->lock_);
    // The first error of an attempt says why; those after it are its consequences.
    if (link->first_ != First::Waiting) return;
    link->lastError_ = text;
    // A TLS handshake that fails in the network thread ends the attempt without a
    // disconnect notice: its error is the only word of it.
    if (link->first_ == First::Waiting && (level & MOSQ_LOG_ERR)) {
        link->first_ = First::Closed;
        link->changed_.notify_all();
    }
}

}  // namespace tavexgw
