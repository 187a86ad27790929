// SPDX-License-Identifier: Apache-2.0
#include "broker_settings.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <fstream>
#include <map>

namespace tavexgw {

std::string BrokerSettings::Describe() const {
    std::string text;
    for (const auto& b : brokers) text += (text.empty() ? "" : ", ") + b.host + ":" + std::to_string(b.port);
    return text;
}

bool ParseBrokerUrl(const std::string& url, BrokerAddress& address, bool& tls, std::string& error) {
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        tls = false;
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        tls = true;
        rest = url.substr(8);
    } else {
        error = "--broker " + url + " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
        return false;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    address.host = rest.substr(0, colon);
    address.port = tls ? 8883 : 1883;
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || value < 1 || value > 65535) {
            error = "--broker " + url + ": the port must be 1..65535";
            return false;
        }
        address.port = static_cast<int>(value);
    }
    if (address.host.empty() || address.host.find('/') != std::string::npos) {
        error = "--broker " + url + " names no host";
        return false;
    }
    address.url = url;
    return true;
}

void AddBrokerOptions(CLI::App& app, BrokerSettings& s) {
    const char* group = "Broker";
    app.add_option("--broker", s.urls,
                   "mqtt://HOST[:PORT] (default port 1883) or mqtts://HOST[:PORT] (TLS, 8883); repeat it or "
                   "join with \",\" for the nodes of a cluster, tried in turn")
        ->delimiter(',')
        ->group(group);
    app.add_option("--client-id", s.clientId, "the MQTT client id (default: chosen from the program and id)")
        ->group(group);
    app.add_option("--keepalive", s.keepaliveSeconds, "seconds between keep-alive messages (default 30)")
        ->check(CLI::Range(5, 65535))
        ->group(group);
    app.add_option("--topic-prefix", s.topicPrefix, "first level of every topic (default tavex)")->group(group);
    const std::map<std::string, TopicNames> names{{"dotted", TopicNames::Dotted},
                                                  {"underscored", TopicNames::Underscored}};
    app.add_option("--topic-names", s.topicNames,
                   "dotted (default) or underscored: card addresses in topics with each \".\" as \"_\", for "
                   "brokers that refuse \".\" in a topic (NATS)")
        ->transform(CLI::CheckedTransformer(names))
        ->group(group);
    const std::map<std::string, MqttVersion> versions{
        {"auto", MqttVersion::Auto}, {"5", MqttVersion::V5}, {"3.1.1", MqttVersion::V311}};
    app.add_option("--mqtt", s.version, "auto (default: MQTT 5 where the broker speaks it, else 3.1.1), 5 or 3.1.1")
        ->transform(CLI::CheckedTransformer(versions))
        ->group(group);
    app.add_option("--cafile", s.caFile, "TLS: the authority the broker's certificate must be signed by")
        ->group(group);
    app.add_option("--cert", s.certFile, "TLS: this client's certificate (with --key)")->group(group);
    app.add_option("--key", s.keyFile, "TLS: this client's key")->group(group);
    app.add_option("--username", s.username, "log in as NAME, with the password read from --password-file")
        ->group(group);
    app.add_option("--password-file", s.passwordFile, "the file whose first line is the password")->group(group);
}

bool CheckBrokerSettings(BrokerSettings& s, std::string& error) {
    s.brokers.clear();
    for (std::size_t i = 0; i < s.urls.size(); ++i) {
        BrokerAddress address;
        bool tls = false;
        if (!ParseBrokerUrl(s.urls[i], address, tls, error)) return false;
        if (i > 0 && tls != s.tls) {
            error = "--broker: give every broker as mqtt:// or every one as mqtts://";
            return false;
        }
        s.tls = tls;
        s.brokers.push_back(address);
    }
    if (s.brokers.empty()) {
        error = "no broker: give --broker mqtt://HOST:PORT";
        return false;
    }
    if (!s.tls && (!s.caFile.empty() || !s.certFile.empty() || !s.keyFile.empty())) {
        error = "--cafile, --cert and --key need an mqtts:// broker";
        return false;
    }
    if (s.tls && s.caFile.empty()) {
        error = "an mqtts:// broker needs --cafile, the authority its certificate is checked against";
        return false;
    }
    if (s.certFile.empty() != s.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    if (!s.passwordFile.empty() && s.username.empty()) {
        error = "--password-file needs --username";
        return false;
    }
    if (s.topicPrefix.empty() || s.topicPrefix.find_first_of("+#") != std::string::npos ||
        s.topicPrefix.front() == '/' || s.topicPrefix.back() == '/') {
        error = "--topic-prefix must be a topic without wildcards";
        return false;
    }
    if (s.topicNames == TopicNames::Underscored && s.topicPrefix.find('.') != std::string::npos) {
        error = "--topic-prefix: no \".\" with --topic-names underscored";
        return false;
    }
    for (const std::string* file : {&s.caFile, &s.certFile, &s.keyFile, &s.passwordFile}) {
        if (!file->empty() && !std::ifstream(*file)) {
            error = "cannot read " + *file;
            return false;
        }
    }
    return true;
}

}  // namespace tavexgw
