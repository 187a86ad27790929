// SPDX-License-Identifier: Apache-2.0
// How a program reaches the broker: address, TLS files, credentials, client id and
// keep-alive. The gateway and the tavex-mqtt client take the same options for it.
#pragma once

#include <string>

namespace tavexgw {

struct BrokerSettings {
    std::string url;
    bool tls = false;
    std::string host;
    int port = 0;
    std::string clientId;
    int keepaliveSeconds = 30;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string username;
    std::string passwordFile;  // the password is read from here, never from the command line
    std::string topicPrefix = "tavex";
};

// "mqtt://HOST[:PORT]" (port 1883 by default) or "mqtts://HOST[:PORT]" (TLS, 8883).
bool ParseBrokerUrl(const std::string& url, BrokerSettings& settings, std::string& error);

// Consumes one broker option at argv[i] (and its value); false when argv[i] is not one.
// `error` is set when it is one but its value is missing or wrong.
bool TakeBrokerOption(int argc, char** argv, int& i, BrokerSettings& settings, std::string& error);

// Checks the combination once all options are read (a URL given, TLS files only with
// mqtts, the password file readable, a client certificate with its key).
bool CheckBrokerSettings(BrokerSettings& settings, std::string& error);

// Help lines for the options above.
const char* BrokerOptionsHelp();

}  // namespace tavexgw
