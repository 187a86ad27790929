// SPDX-License-Identifier: Apache-2.0
// One connection to the MQTT broker, kept by a network thread of its own: when the
// broker goes away it moves to the next broker of the list at once (a cluster's other
// nodes), and pauses only after a whole round failed. It checks every subscription's
// acknowledgement and subscribes again where the broker refused, keeps the topics
// subscribed across connections, and calls back on its thread for each connection and
// each message. Publishing and subscribing may be done from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "broker_settings.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace tavexgw {

// What a publish may carry besides topic and payload (MQTT 5 only; ignored on 3.1.1).
struct PublishExtras {
    std::string correlation;
    std::string responseTopic;
    int expirySeconds = -1;  // -1: none
};

// What came with a message besides topic and payload: MQTT 5's properties, and whether
// the broker handed it over from its store as a subscription began (the state from
// before, not news).
struct MessageProperties {
    std::string responseTopic;
    std::string correlation;
    int expirySeconds = -1;  // -1: none
    bool retained = false;
};

class BrokerLink {
public:
    using MessageHandler =
        std::function<void(const std::string& topic, const std::string& payload, const MessageProperties& props)>;
    using ConnectHandler = std::function<void()>;
    using LogHandler = std::function<void(const std::string& level, const std::string& line)>;

    explicit BrokerLink(const BrokerSettings& settings);
    ~BrokerLink();
    BrokerLink(const BrokerLink&) = delete;
    BrokerLink& operator=(const BrokerLink&) = delete;

    // All before Connect.
    void SetWill(const std::string& topic, const std::string& payload);
    void SetHandlers(ConnectHandler onConnect, MessageHandler onMessage);
    void SetLog(LogHandler log);

    // Connects to the first broker of the list that accepts, waiting up to timeoutMs;
    // on failure `error` says what happened (unreachable, TLS refused, credentials
    // refused). After a success the link reconnects by itself for as long as it lives.
    bool Connect(int timeoutMs, std::string& error);

    // QoS 1. False when the message could not even be queued.
    bool Publish(const std::string& topic, const std::string& payload, bool retain,
                 const PublishExtras& extras = {});
    // QoS 1, and waits for the broker's acknowledgement; false when none came in time.
    bool PublishAndWait(const std::string& topic, const std::string& payload, bool retain,
                        std::chrono::milliseconds timeout);
    // Kept across connections until Unsubscribe.
    void Subscribe(const std::string& topic);
    void Unsubscribe(const std::string& topic);

    // A clean goodbye: the broker does not send the will. What was published before is
    // handed over first (the broker's acknowledgements awaited, up to `drain`).
    void Disconnect(std::chrono::milliseconds drain = std::chrono::milliseconds(1000));

    bool Connected() const { return connected_.load(); }
    bool SpeaksMqtt5() const { return v5_.load(); }
    // The last time anything came from the broker (a message or an acknowledgement).
    std::chrono::steady_clock::time_point LastHeard() const;
    // Which broker of the list is in use (its URL), empty while not connected.
    std::string Current() const;
    int Reconnections() const { return reconnections_.load(); }

private:
    static void OnConnectThunk(mosquitto*, void* self, int rc, int flags, const mqtt5__property* props);
    static void OnDisconnectThunk(mosquitto*, void* self, int rc, const mqtt5__property* props);
    static void OnMessageThunk(mosquitto*, void* self, const mosquitto_message* message, const mqtt5__property* props);
    static void OnPublishThunk(mosquitto*, void* self, int mid, int reason, const mqtt5__property* props);
    static void OnSubscribeThunk(mosquitto*, void* self, int mid, int count, const int* granted, const mqtt5__property* props);
    static void OnLogThunk(mosquitto*, void* self, int level, const char* text);

    bool Create(bool v5);
    bool Attempt(std::size_t index, std::string& error);  // starts a connection to brokers[index]
    void Loop();
    void Heard();
    void Log(const std::string& level, const std::string& line);
    void SendSubscriptions(const std::vector<std::string>& topics);
    void NoteSent(const char* what, const std::string& topic);

    const BrokerSettings settings_;
    std::string password_;
    mosquitto* handle_ = nullptr;
    std::string willTopic_;
    std::string willPayload_;
    ConnectHandler onConnect_;
    MessageHandler onMessage_;
    LogHandler log_;

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> leaving_{false};  // Disconnect under way: the end is no loss
    std::atomic<bool> connected_{false};
    std::atomic<bool> v5_{false};
    std::atomic<int> reconnections_{0};
    std::atomic<long long> lastHeard_{0};  // steady clock, ns
    std::atomic<int> unacknowledged_{0};   // QoS 1 publishes the broker has not acknowledged

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::size_t current_ = 0;   // index into settings_.brokers
    bool attempting_ = false;   // a CONNECT is out, no CONNACK yet
    std::chrono::steady_clock::time_point attemptStarted_;
    bool everConnected_ = false;
    int refusal_ = 0;           // the last CONNACK refusal
    bool refused_ = false;
    std::string lastError_;     // the library's last error line during an attempt
    std::set<std::string> subscriptions_;
    std::map<int, std::vector<std::string>> pendingSubscriptions_;  // by message id
    std::vector<std::string> refusedSubscriptions_;
    std::chrono::steady_clock::time_point retrySubscriptionsAt_;
    // PublishAndWait's callers, by message id, until the broker acknowledges.
    struct Awaited {
        std::condition_variable acknowledged;
        bool done = false;
    };
    void WakeAwaited();
    std::mutex ackLock_;
    std::map<int, Awaited*> awaited_;
    // The last publish or subscribe, to name the topic when the broker drops us right after.
    std::string lastSentWhat_;
    std::string lastSentTopic_;
    std::chrono::steady_clock::time_point lastSentAt_;
};

}  // namespace tavexgw
