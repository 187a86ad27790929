// SPDX-License-Identifier: Apache-2.0
// How a program reaches the broker: one or more broker addresses (the nodes of a
// cluster, tried in turn), TLS files, credentials, client id, keep-alive, protocol and
// topic names. The gateway and the tavex-mqtt client take the same options for it.
#pragma once

#include <string>
#include <vector>

#include "topics.h"

namespace CLI {
class App;
}

namespace tavexgw {

struct BrokerAddress {
    std::string url;
    std::string host;
    int port = 0;
};

enum class MqttVersion { Auto, V311, V5 };

struct BrokerSettings {
    std::vector<std::string> urls;        // as given; --broker may be repeated or comma-separated
    std::vector<BrokerAddress> brokers;   // parsed from `urls`
    bool tls = false;
    std::string clientId;
    int keepaliveSeconds = 30;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string username;
    std::string passwordFile;  // the password is read from here, never from the command line
    std::string topicPrefix = "tavex";
    TopicNames topicNames = TopicNames::Dotted;
    MqttVersion version = MqttVersion::Auto;
    // Kept by the broker across connections (commands for this client wait while it is
    // away); the gateway's, not a one-shot client's.
    bool persistentSession = false;

    Topics MakeTopics() const { return Topics{topicPrefix, topicNames}; }
    std::string Describe() const;  // "127.0.0.1:1883, 127.0.0.2:1883"
};

// "mqtt://HOST[:PORT]" (port 1883 by default) or "mqtts://HOST[:PORT]" (TLS, 8883).
bool ParseBrokerUrl(const std::string& url, BrokerAddress& address, bool& tls, std::string& error);

// Adds the broker options to a program's command line (and its config file).
void AddBrokerOptions(CLI::App& app, BrokerSettings& settings);

// Checks the combination once all options are read (brokers given and all of one
// scheme, TLS files only with mqtts, the password file readable, a client certificate
// with its key) and fills `brokers`.
bool CheckBrokerSettings(BrokerSettings& settings, std::string& error);

}  // namespace tavexgw
