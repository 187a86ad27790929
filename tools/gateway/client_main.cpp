// SPDX-License-Identifier: Apache-2.0
// tavex-mqtt: sends one command to a card through the gateways and waits for its result,
// so that scripts use a fleet as they use one card with tavex.
//
//   tavex-mqtt --broker URL --card IP SUBCOMMAND [options] [arguments]
//
// The exit status is the card's result as tavex gives it, 64 for bad arguments, 69 when
// the broker cannot be used, no result came in time or the command was not carried out,
// 75 when the card was busy, 76 when its gateway went away while it ran.
#include <arpa/inet.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "broker_link.h"
#include "broker_settings.h"
#include "command_message.h"
#include "command_result.h"
#include "command_run.h"
#include "gbk_text.h"
#include "outcome.h"
#include "topics.h"

namespace {

using namespace tavexgw;
using Clock = std::chrono::steady_clock;

constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;

// An id is the key by which a gateway recognises a repeated command, so two runs must not share
// one: host, process and a random number below 1000000000 are joined, as in desk-4120-73519. The
// buffer is zeroed and one byte is held back, which leaves a terminator even when the host name is
// cut short.
std::string MadeUpId() {
    std::random_device random;
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + "-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000u);
}

struct Claim {
    bool online = false;
    std::string since;
    std::string instance;
};

struct GatewaySeen {
    bool online = false;
    std::string instance;
};

// What the client has seen of the card and its gateways, and the answer.
struct Waiter {
    std::mutex lock;
    std::condition_variable changed;
    std::string id;
    std::string correlation;
    nlohmann::json result;  // null until the answer comes
    std::map<std::string, Claim> claims;  // by gateway
    std::map<std::string, GatewaySeen> gateways;
    // The card's holder when the command went out, and whether it went away since.
    std::string holder;
    std::string holderInstance;
    Clock::time_point holderGone{};

    // The gateway that claims the card now, or empty.
    std::string Holder() const {
        std::string best;
        std::string bestSince;
        for (const auto& [g, c] : claims) {
            const auto seen = gateways.find(g);
            const bool gatewayUp = seen == gateways.end() || seen->second.online;
            if (c.online && gatewayUp && (best.empty() || c.since > bestSince)) {
                best = g;
                bestSince = c.since;
            }
        }
        return best;
    }
};

std::string WhyNoResult(const Waiter& w, const std::string& ip) {
    if (w.claims.empty()) return "no gateway has ever announced the card " + ip;
    const std::string holder = w.Holder();
    if (!holder.empty()) return "the card " + ip + " is held by gateway " + holder + ", which did not answer";
    // The latest claim, though offline.
    std::string gateway;
    std::string since;
    for (const auto& [g, c] : w.claims) {
        if (gateway.empty() || c.since > since) {
            gateway = g;
            since = c.since;
        }
    }
    const auto g = w.gateways.find(gateway);
    if (w.claims.at(gateway).online && g != w.gateways.end() && !g->second.online) {
        return "the card " + ip + " was held by gateway " + gateway + ", which is offline";
    }
    return "the card " + ip + " is offline (last held by gateway " + gateway + ", since " + since + ")";
}

int Run(int argc, char** argv) {
    BrokerSettings broker;
    std::string ip;
    std::string id;
    int waitMs = 10000;
    std::vector<std::string> rest;
    CLI::App app("usage: tavex-mqtt --broker URL --card IP [--wait MS] [--id ID] SUBCOMMAND [options] [arguments]\n"
                 "Sends a tavex subcommand to the card at IP through whichever gateway holds it, and waits for "
                 "the result (tavex --help lists the subcommands and their options; the line is the gateway's, "
                 "so line options are not taken).",
                 "tavex-mqtt");
    app.footer("Exit status: the card's result (0 confirmed, 1 failed, 2 no reply, 3 and 4 refused), 64 bad\n"
               "arguments, 69 the broker cannot be used, no result came within --wait or the command was not\n"
               "carried out (expired, the gateway stopping), 75 the card's queue was full, 76 the gateway\n"
               "holding the card went away while it ran (it may or may not have been carried out).");
    app.set_config("--config", "", "read options from FILE first (TOML: name = value)");
    app.add_option("--card", ip, "the card")->required()->check([](const std::string& text) {
        in_addr a{};
        return inet_pton(AF_INET, text.c_str(), &a) == 1 ? std::string() : "--card " + text + " is not an IPv4 address";
    });
    app.add_option("--wait", waitMs, "how long to wait for the result, ms (default 10000); the command expires then")
        ->check(CLI::Range(1, 3600000));
    app.add_option("--id", id,
                   "the command's id (default: made up); a gateway that has carried out this id for the card "
                   "answers again, and does not send it twice")
        ->check([](const std::string& text) {
            return text.empty() || text.size() > kMaxIdBytes ? "--id must be 1.." + std::to_string(kMaxIdBytes) + " bytes"
                                                             : std::string();
        });
    AddBrokerOptions(app, broker);
    app.add_option("subcommand", rest, "the tavex subcommand, its options and arguments");
    app.prefix_command();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tavex-mqtt: %s (tavex-mqtt --help lists the options)\n", e.what());
        return kExitUsage;
    }
    for (const auto& r : app.remaining()) rest.push_back(r);
    std::string error;
    if (rest.empty()) error = "no subcommand";
    if (error.empty()) CheckBrokerSettings(broker, error);
    if (!error.empty()) {
        std::fprintf(stderr, "tavex-mqtt: %s (tavex-mqtt --help lists the options)\n", error.c_str());
        return kExitUsage;
    }

    // The subcommand's own words are checked here, as tavex would, before anything is sent.
    const std::string command = rest.front();
    const std::vector<std::string> words(rest.begin() + 1, rest.end());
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

    if (broker.clientId.empty()) {
        broker.clientId = "tavex-mqtt-" + id;
        for (char& c : broker.clientId) {
            if (c == '/' || c == '+' || c == '#' || c == '.') c = '_';
        }
    }
    // After --wait nobody waits for the result: the command should not run then either.
    message["client"] = broker.clientId;
    message["expires"] = UtcText(std::chrono::system_clock::now() + std::chrono::milliseconds(waitMs));
    const Topics topics = broker.MakeTopics();
    Waiter waiter;
    waiter.id = id;
    std::random_device random;
    waiter.correlation = std::to_string(random()) + "-" + std::to_string(random());
    BrokerLink link(broker);
    link.Subscribe(topics.Card(ip, "result/+"));
    link.Subscribe(topics.Card(ip, "online/+"));
    link.Subscribe(topics.EveryGatewayOnline());
    link.Subscribe(topics.ClientResult(broker.clientId));
    link.SetHandlers([] {},
                     [&](const std::string& topic, const std::string& payload, const MessageProperties& props) {
                         nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
                         const auto parts = topics.Parse(topic);
                         if (!p.is_object() || !parts) return;
                         std::lock_guard<std::mutex> hold(waiter.lock);
                         if (parts->kind == "cards" && parts->leaf == "online") {
                             waiter.claims[parts->by] = Claim{p.value("online", false), p.value("since", std::string()),
                                                              p.value("instance", std::string())};
                         } else if (parts->kind == "gateways" && parts->leaf == "online") {
                             const GatewaySeen seen{p.value("online", false), p.value("instance", std::string())};
                             waiter.gateways[parts->name] = seen;
                             // Only news counts: an offline presence from the broker's store
                             // (retained, handed over as the subscription began) says the
                             // gateway was gone before the command went out.
                             if (parts->name == waiter.holder && !seen.online && !props.retained &&
                                 waiter.holderGone == Clock::time_point{}) {
                                 waiter.holderGone = Clock::now();
                             }
                         } else if (p.value("id", nlohmann::json()) == waiter.id) {
                             const bool viaReply = parts->kind == "clients" && props.correlation == waiter.correlation;
                             // A card's result counts from a gateway that claims the card only.
                             const bool fromHolder = parts->kind == "cards" && waiter.claims.count(parts->by) != 0 &&
                                                     waiter.claims[parts->by].online;
                             if (!viaReply && !fromHolder) return;
                             // A gateway the card left may say so while the new holder carries it out.
                             if (p.value("name", std::string()) == "moved" && !waiter.result.is_null()) return;
                             waiter.result = p;
                         }
                         waiter.changed.notify_all();
                     });
    if (!link.Connect(std::min(waitMs, 10000), error)) {
        std::fprintf(stderr, "tavex-mqtt: %s\n", error.c_str());
        return kExitUnavailable;
    }
    PublishExtras extras;
    if (link.SpeaksMqtt5()) {
        // Results to this client only, and the broker drops the command once nobody waits.
        extras = PublishExtras{waiter.correlation, topics.ClientResult(broker.clientId), (waitMs + 999) / 1000};
    }
    const auto send = [&] { return link.Publish(topics.CardCommand(ip), message.dump(), false, extras); };
    {
        // The retained claims come with the subscriptions; the holder is noted as the
        // command goes out.
        std::unique_lock<std::mutex> hold(waiter.lock);
        waiter.changed.wait_for(hold, std::chrono::milliseconds(std::min(waitMs, 200)),
                                [&] { return !waiter.Holder().empty(); });
        waiter.holder = waiter.Holder();
    }
    if (!send()) {
        std::fprintf(stderr, "tavex-mqtt: the command could not be handed to the broker\n");
        return kExitUnavailable;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    bool resent = false;
    std::unique_lock<std::mutex> hold(waiter.lock);
    for (;;) {
        const bool answered = waiter.changed.wait_until(hold, deadline, [&] {
            return !waiter.result.is_null() || (waiter.holderGone != Clock::time_point{} &&
                                                Clock::now() - waiter.holderGone > std::chrono::seconds(1));
        });
        if (waiter.result.is_object() && waiter.result.value("name", std::string()) == "moved" && !resent) {
            // Not carried out where it went: once more, to wherever the card is now (the
            // same id, so it still runs at most once).
            resent = true;
            waiter.result = nullptr;
            hold.unlock();
            send();
            hold.lock();
            continue;
        }
        if (!waiter.result.is_null()) break;
        if (answered) {
            std::fprintf(stderr,
                         "tavex-mqtt %s: command %s lost: gateway %s, which held the card %s, went away before "
                         "answering; the command may or may not have been carried out\n",
                         command.c_str(), id.c_str(), waiter.holder.c_str(), ip.c_str());
            return kResultLost;
        }
        std::fprintf(stderr, "tavex-mqtt %s: no result for command %s within %d ms: %s\n", command.c_str(), id.c_str(),
                     waitMs, WhyNoResult(waiter, ip).c_str());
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
    // What Run lets through, such as a result field of the wrong JSON type, ends as 70 and stays
    // distinct from bad arguments and an unusable broker.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavex-mqtt: %s\n", e.what());
        return 70;
    }
}
