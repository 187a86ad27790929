// SPDX-License-Identifier: Apache-2.0
// One connection to the MQTT broker, kept by libmosquitto's own network thread: it
// reconnects with a growing pause when the broker goes away, and calls back on that
// thread for each (re)connection and each message. Publishing and subscribing may be
// done from any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "broker_settings.h"

struct mosquitto;
struct mosquitto_message;

namespace tavexgw {

class BrokerLink {
public:
    using MessageHandler = std::function<void(const std::string& topic, const std::string& payload)>;
    using ConnectHandler = std::function<void()>;

    explicit BrokerLink(const BrokerSettings& settings);
    ~BrokerLink();
    BrokerLink(const BrokerLink&) = delete;
    BrokerLink& operator=(const BrokerLink&) = delete;

    // Both before Connect.
    void SetWill(const std::string& topic, const std::string& payload);
    void SetHandlers(ConnectHandler onConnect, MessageHandler onMessage);

    // Connects and waits up to timeoutMs for the broker to accept; on failure `error`
    // says what happened (unreachable, TLS refused, credentials refused). After a
    // success the link reconnects by itself for as long as it lives.
    bool Connect(int timeoutMs, std::string& error);

    // QoS 1. False when the message could not even be queued.
    bool Publish(const std::string& topic, const std::string& payload, bool retain);
    void Subscribe(const std::string& topic);
    void Unsubscribe(const std::string& topic);

    // A clean goodbye: the broker does not send the will.
    void Disconnect();

private:
    static void OnConnectThunk(mosquitto*, void* self, int rc);
    static void OnDisconnectThunk(mosquitto*, void* self, int rc);
    static void OnMessageThunk(mosquitto*, void* self, const mosquitto_message* message);
    static void OnLogThunk(mosquitto*, void* self, int level, const char* text);

    const BrokerSettings settings_;
    std::string password_;
    mosquitto* handle_ = nullptr;
    ConnectHandler onConnect_;
    MessageHandler onMessage_;
    bool looping_ = false;

    // What the first connection attempt came to, for Connect().
    std::mutex lock_;
    std::condition_variable changed_;
    enum class First { Waiting, Accepted, Refused, Closed } first_ = First::Waiting;
    int refusal_ = 0;
    std::string lastError_;
};

}  // namespace tavexgw
