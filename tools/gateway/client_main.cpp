// SPDX-License-Identifier: Apache-2.0
// tavex-mqtt: sends one command to a card through the gateways and waits for its result,
// so that scripts use a fleet as they use one card with tavex.
//
//   tavex-mqtt --broker URL --card IP SUBCOMMAND [options] [arguments]
//
// The exit status is the card's result as tavex gives it, 64 for bad arguments, 69 when
// the broker cannot be used or no result came in time.
#include <unistd.h>

#include <chrono>
#include <map>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "broker_link.h"
#include "broker_settings.h"
#include "command_message.h"
#include "command_run.h"
#include "gbk_text.h"
#include "outcome.h"
#include "topics.h"
#include "transport/ipv4_text.h"

namespace {

using namespace tavexgw;

constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;

const char* Usage() {
    static const std::string text =
        std::string("usage: tavex-mqtt --broker URL --card IP [--wait MS] [--id ID] SUBCOMMAND [options] [arguments]\n"
                    "Sends a tavex subcommand to the card at IP through whichever gateway holds it, and\n"
                    "waits for the result (tavex --help lists the subcommands and their options; the\n"
                    "line is the gateway's, so line options are not taken).\n"
                    "  --card IP            the card\n"
                    "  --wait MS            how long to wait for the result (default 10000)\n"
                    "  --id ID              the command's id (default: made up); a gateway that has\n"
                    "                       carried out this id for the card answers again, and does\n"
                    "                       not send it twice\n") +
        BrokerOptionsHelp() +
        "Exit status: the card's result (0 confirmed, 1 failed, 2 no reply, 3 and 4 refused), 64 bad\n"
        "arguments, 69 the broker cannot be used or no result came within --wait.\n";
    return text.c_str();
}

std::string MadeUpId() {
    std::random_device random;
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + "-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000u);
}

struct Waiter {
    std::mutex lock;
    std::condition_variable changed;
    std::string id;
    nlohmann::json result;     // null until the answer comes
    nlohmann::json presence;   // the card's retained presence, when there is one
    std::map<std::string, bool> gatewaysOnline;
};

std::string WhyNoResult(const nlohmann::json& presence, const std::map<std::string, bool>& gateways,
                        const std::string& ip) {
    if (!presence.is_object()) return "no gateway has ever announced the card " + ip;
    const std::string gateway = presence.value("gateway", std::string("?"));
    if (!presence.value("online", false)) {
        return "the card " + ip + " is offline (last held by gateway " + gateway + ", since " +
               presence.value("since", std::string("?")) + ")";
    }
    const auto g = gateways.find(gateway);
    if (g != gateways.end() && !g->second) {
        return "the card " + ip + " was held by gateway " + gateway + ", which is offline";
    }
    return "the card " + ip + " is held by gateway " + gateway + ", which did not answer";
}

int Run(int argc, char** argv) {
    BrokerSettings broker;
    std::string error;
    std::string ip;
    std::string id;
    int waitMs = 10000;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help") {
            std::fputs(Usage(), stdout);
            return 0;
        }
        if (name.rfind("--", 0) != 0) break;
        if (TakeBrokerOption(argc, argv, i, broker, error)) {
            if (!error.empty()) break;
            continue;
        }
        if (name != "--card" && name != "--wait" && name != "--id") {
            error = "unknown option " + name;
            break;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            break;
        }
        const std::string value = argv[++i];
        if (name == "--card") {
            ip = value;
            if (!tavex::ParseDottedIpv4(ip)) error = "--card " + ip + " is not an IPv4 address";
        } else if (name == "--id") {
            id = value;
            if (id.empty()) error = "--id needs a value";
        } else {
            try {
                waitMs = tavexcli::ParseInt(value, 1, 3600000, "--wait");
            } catch (const tavexcli::UsageError& e) {
                error = e.what();
            }
        }
        if (!error.empty()) break;
    }
    if (error.empty() && ip.empty()) error = "no card: give --card IP";
    if (error.empty() && i >= argc) error = "no subcommand";
    if (error.empty()) CheckBrokerSettings(broker, error);
    if (!error.empty()) {
        std::fprintf(stderr, "tavex-mqtt: %s\n\n%s", error.c_str(), Usage());
        return kExitUsage;
    }

    // The subcommand's own words are checked here, as tavex would, before anything is sent.
    const std::string command = argv[i];
    const std::vector<std::string> words(argv + i + 1, argv + argc);
    const tavexcli::Subcommand* s = tavexcli::FindSubcommand(command);
    if (s == nullptr) {
        std::fprintf(stderr, "tavex-mqtt: unknown subcommand \"%s\" (tavex --help lists them)\n", command.c_str());
        return kExitUsage;
    }
    nlohmann::json message;
    bool json = false;
    try {
        std::vector<tavexcli::OptionSpec> known = s->options;
        known.push_back({"json", false});
        const tavexcli::Arguments args(words, known);
        std::map<std::string, bool> takesValue;
        for (const auto& o : known) takesValue[o.name] = o.takesValue;
        auto options = args.Options();
        json = options.erase("json") != 0;
        if (id.empty()) id = MadeUpId();
        message = MakeCommandMessage(id, command, options, takesValue, args.Positionals());
    } catch (const tavexcli::UsageError& e) {
        std::fprintf(stderr, "tavex-mqtt %s: %s; see tavex %s --help\n", command.c_str(), e.what(), command.c_str());
        return kExitUsage;
    }

    if (broker.clientId.empty()) broker.clientId = "tavex-mqtt-" + id;
    const Topics topics{broker.topicPrefix};
    Waiter waiter;
    waiter.id = id;
    BrokerLink link(broker);
    link.SetHandlers(
        [&] {
            link.Subscribe(topics.CardResult(ip));
            link.Subscribe(topics.CardOnline(ip));
            link.Subscribe(topics.EveryGatewayOnline());
        },
        [&](const std::string& topic, const std::string& payload) {
            nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
            if (!p.is_object()) return;
            std::lock_guard<std::mutex> hold(waiter.lock);
            if (topic == topics.CardOnline(ip)) {
                waiter.presence = p;
            } else if (const std::string g = topics.NameIn(topic, "gateways", "online"); !g.empty()) {
                waiter.gatewaysOnline[g] = p.value("online", false);
            } else if (p.contains("id") && p["id"] == waiter.id) {
                waiter.result = p;
                waiter.changed.notify_all();
            }
        });
    if (!link.Connect(std::min(waitMs, 10000), error)) {
        std::fprintf(stderr, "tavex-mqtt: %s\n", error.c_str());
        return kExitUnavailable;
    }
    if (!link.Publish(topics.CardCommand(ip), message.dump(), false)) {
        std::fprintf(stderr, "tavex-mqtt: the command could not be handed to the broker\n");
        return kExitUnavailable;
    }
    std::unique_lock<std::mutex> hold(waiter.lock);
    if (!waiter.changed.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return !waiter.result.is_null(); })) {
        std::fprintf(stderr, "tavex-mqtt %s: no result for command %s within %d ms: %s\n", command.c_str(), id.c_str(),
                     waitMs, WhyNoResult(waiter.presence, waiter.gatewaysOnline, ip).c_str());
        return kExitUnavailable;
    }
    const nlohmann::json result = waiter.result;
    hold.unlock();
    link.Disconnect();
    const int status = result.value("result", kExitUnavailable);
    if (status != 0) {
        const std::string why = result.value("message", result.value("meaning", std::string()));
        std::fprintf(stderr, "tavex-mqtt %s: %s (%d)\n", command.c_str(), why.c_str(), status);
    }
    if (json) std::printf("%s\n", result.dump().c_str());
    std::fflush(stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    tavexcli::UseLocaleEncoding();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavex-mqtt: %s\n", e.what());
        return 70;
    }
}
