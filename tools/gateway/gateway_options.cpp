// SPDX-License-Identifier: Apache-2.0
#include "gateway_options.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "transport/ipv4_text.h"

namespace tavexgw {
namespace {

bool Number(const std::string& name, const std::string& text, int low, int high, int& out, std::string& error) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) {
        error = name + " must be " + std::to_string(low) + ".." + std::to_string(high) + ", not \"" + text + "\"";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// "IP" (UDP), "udp:IP" or "tcp:IP".
bool Card(const std::string& text, DirectCard& card, std::string& error) {
    std::string ip = text;
    card.netMode = 1;
    if (text.rfind("tcp:", 0) == 0) {
        card.netMode = 2;
        ip = text.substr(4);
    } else if (text.rfind("udp:", 0) == 0) {
        ip = text.substr(4);
    }
    if (!tavex::ParseDottedIpv4(ip)) {
        error = "--card " + text + " is not IP, udp:IP or tcp:IP";
        return false;
    }
    card.ip = ip;
    return true;
}

}  // namespace

bool ParseGatewayOptions(int argc, char** argv, GatewayConfig& config, bool& help, std::string& error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help") {
            help = true;
            return true;
        }
        if (TakeBrokerOption(argc, argv, i, config.broker, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (name != "--server-port" && name != "--id" && name != "--card" && name != "--workers" &&
            name != "--timeout" && name != "--retries") {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (name == "--server-port") {
            ok = Number(name, value, 1, 65535, config.serverPort, error);
        } else if (name == "--id") {
            config.id = value;
            if (value.empty() || value.find_first_of("/+#") != std::string::npos) {
                error = "--id must be a name without /, + or #";
                ok = false;
            }
        } else if (name == "--card") {
            DirectCard card;
            ok = Card(value, card, error);
            if (ok) config.cards.push_back(card);
        } else if (name == "--workers") {
            ok = Number(name, value, 1, 256, config.workers, error);
        } else if (name == "--timeout") {
            ok = Number(name, value, 10, 600000, config.timeoutMs, error);
        } else {
            ok = Number(name, value, 0, 100, config.retries, error);
        }
        if (!ok) return false;
    }
    if (config.serverPort == 0 && config.cards.empty()) {
        error = "no cards: give --server-port N for cards that connect, or --card IP";
        return false;
    }
    if (config.id.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        config.id = std::string(host) + "-" + std::to_string(config.serverPort);
    }
    if (config.broker.clientId.empty()) config.broker.clientId = "tavex-gateway-" + config.id;
    return CheckBrokerSettings(config.broker, error);
}

const char* GatewayUsage() {
    static const std::string text = std::string(
        "usage: tavex-gateway --broker URL [--server-port N] [--card IP]... [options]\n"
        "Holds LED controller cards and carries out the commands an MQTT broker routes to them.\n"
        "Cards:\n"
        "  --server-port N      open the card server on N; cards that connect to it are held\n"
        "  --card IP            also hold the card at IP, over UDP (udp:IP) or TCP (tcp:IP)\n"
        "Gateway:\n"
        "  --id NAME            this gateway's name in the topics (default HOST-PORT)\n"
        "  --workers N          commands carried out at the same time (default 4)\n"
        "  --timeout MS         the library's send and receive time-out (default 100)\n"
        "  --retries N          re-sends after the first attempt (default 0)\n") +
        BrokerOptionsHelp() +
        "Topics (P is the prefix):\n"
        "  P/cards/IP/command   {\"id\": ID, \"command\": SUBCOMMAND, \"args\": [...], OPTION: VALUE...}\n"
        "  P/cards/IP/result    the tavex --json object with the id, \"name\", \"ms\" and \"gateway\"\n"
        "  P/cards/IP/online    retained {\"gateway\", \"online\", \"since\"}\n"
        "  P/gateways/ID/online retained, with a will saying offline\n"
        "Exit status: 0 after SIGINT/SIGTERM, 64 bad options, 69 broker or server port unusable.\n";
    return text.c_str();
}

}  // namespace tavexgw
