// SPDX-License-Identifier: Apache-2.0
#include "broker_settings.h"

#include <cstdlib>
#include <fstream>

namespace tavexgw {

bool ParseBrokerUrl(const std::string& url, BrokerSettings& s, std::string& error) {
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        s.tls = false;
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        s.tls = true;
        rest = url.substr(8);
    } else {
        error = "--broker " + url + " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
        return false;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    s.host = rest.substr(0, colon);
    s.port = s.tls ? 8883 : 1883;
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || value < 1 || value > 65535) {
            error = "--broker " + url + ": the port must be 1..65535";
            return false;
        }
        s.port = static_cast<int>(value);
    }
    if (s.host.empty() || s.host.find('/') != std::string::npos) {
        error = "--broker " + url + " names no host";
        return false;
    }
    s.url = url;
    return true;
}

bool TakeBrokerOption(int argc, char** argv, int& i, BrokerSettings& s, std::string& error) {
    const std::string name = argv[i];
    std::string* text = nullptr;
    if (name == "--client-id") text = &s.clientId;
    else if (name == "--cafile") text = &s.caFile;
    else if (name == "--cert") text = &s.certFile;
    else if (name == "--key") text = &s.keyFile;
    else if (name == "--username") text = &s.username;
    else if (name == "--password-file") text = &s.passwordFile;
    else if (name == "--topic-prefix") text = &s.topicPrefix;
    else if (name != "--broker" && name != "--keepalive") return false;
    if (i + 1 >= argc) {
        error = name + " needs a value";
        return true;
    }
    const std::string value = argv[++i];
    if (text != nullptr) {
        *text = value;
        if (value.empty()) error = name + " needs a value";
    } else if (name == "--broker") {
        ParseBrokerUrl(value, s, error);
    } else {
        char* end = nullptr;
        const long seconds = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || seconds < 5 || seconds > 65535) {
            error = "--keepalive must be 5..65535 seconds, not \"" + value + "\"";
        } else {
            s.keepaliveSeconds = static_cast<int>(seconds);
        }
    }
    return true;
}

bool CheckBrokerSettings(BrokerSettings& s, std::string& error) {
    if (s.url.empty()) {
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
    if (s.topicPrefix.empty() || s.topicPrefix.find_first_of("+#") != std::string::npos) {
        error = "--topic-prefix must be a topic without wildcards";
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

const char* BrokerOptionsHelp() {
    return "Broker:\n"
           "  --broker URL         mqtt://HOST[:PORT] (default port 1883) or mqtts://HOST[:PORT]\n"
           "                       (TLS, default port 8883)\n"
           "  --client-id ID       the MQTT client id (default: chosen from the program and id)\n"
           "  --keepalive S        seconds between keep-alive messages (default 30)\n"
           "  --topic-prefix P     first level of every topic (default tavex)\n"
           "  --cafile FILE        TLS: the authority the broker's certificate must be signed by\n"
           "  --cert FILE --key FILE  TLS: this client's certificate and key\n"
           "  --username NAME      log in as NAME, with the password read from --password-file FILE\n";
}

}  // namespace tavexgw
