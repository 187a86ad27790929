// SPDX-License-Identifier: Apache-2.0
#include "gateway_options.h"

#include "metrics_server.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

namespace tavexgw {
namespace {

bool IsIpv4(const std::string& text) {
    in_addr a{};
    // inet_pton gives 1 only for a full dotted IPv4 address, so host names, IPv6 and short forms
    // are refused.
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// "IP" (UDP), "udp:IP" or "tcp:IP".
std::string ReadCard(const std::string& text, DirectCard& card) {
    std::string ip = text;
    // Mode 1 is UDP and stays for a bare address; only a tcp: prefix turns it into 2. The prefix
    // tests match at position 0 only.
    card.netMode = 1;
    if (text.rfind("tcp:", 0) == 0) {
        card.netMode = 2;
        ip = text.substr(4);
    } else if (text.rfind("udp:", 0) == 0) {
        ip = text.substr(4);
    }
    if (!IsIpv4(ip)) return "--card " + text + " is not IP, udp:IP or tcp:IP";
    card.ip = ip;
    return {};
}

// A plain literal: a change to the layouts in Topics or to the kExit values has to be repeated
// here by hand.
const char* kTopicsHelp =
    "Topics (P is the prefix, GW a gateway's id):\n"
    "  P/cards/IP/command       {\"id\": ID, \"command\": SUBCOMMAND, \"args\": [...], OPTION: VALUE...}\n"
    "  P/cards/IP/result/GW     the tavex --json object with the id, \"name\", \"ms\" and \"gateway\"\n"
    "  P/cards/IP/online/GW     retained {\"gateway\", \"online\", \"since\", ...}\n"
    "  P/gateways/GW/online     retained, with a will saying offline\n"
    "  P/gateways/GW/info       retained: version, cards held, queue depths, results\n"
    "Exit status: 0 after SIGINT/SIGTERM, 64 bad options, 69 broker, server port or --metrics unusable,\n"
    "75 another gateway runs with this --id.\n";

}  // namespace

// CLI11 writes into `run` while it parses, so after false it may be partly filled. After --help
// the result is true but the checks below were skipped; the caller has to look at `help` before
// using `run`.
bool ParseGatewayOptions(int argc, char** argv, GatewayRun& run, std::string& help, std::string& error) {
    GatewayConfig& config = run.config;
    CLI::App app("Holds LED controller cards and carries out the commands an MQTT broker routes to them.",
                 "tavex-gateway");
    app.footer(kTopicsHelp);
    // A value on the command line wins over the same option in the file. No file is read unless
    // --config names one.
    app.set_config("--config", "", "read options from FILE first (TOML: name = value, the options' long names)");
    // Options are bound to these locals by reference and converted after the parse, so they must
    // live until it returns.
    std::vector<std::string> cards;
    std::string logLevel = "info";
    app.add_option("--server-port", config.serverPort, "open the card server on N; cards that connect to it are held")
        ->check(CLI::Range(1, 65535))
        ->group("Cards");
    app.add_option("--card", cards, "also hold the card at IP, over UDP (udp:IP) or TCP (tcp:IP)")->group("Cards");
    app.add_option("--files", config.filesDir,
                   "the directory whose files images and program commands may name (none without it)")
        ->check(CLI::ExistingDirectory)
        ->group("Cards");
    app.add_option("--id", config.id, "this gateway's name in the topics (default: the user name, else HOST-PORT)")
        ->group("Gateway");
    app.add_option("--workers", config.workers, "commands carried out at the same time, each for another card (default 256)")
        ->check(CLI::Range(1, 4096))
        ->group("Gateway");
    app.add_option("--queue-limit", config.queueLimit, "commands waiting per card before \"busy\" (default 100)")
        ->check(CLI::Range(1, 100000))
        ->group("Gateway");
    app.add_option("--expiry", config.expiryMs,
                   "ms after which a command not yet carried out is answered \"expired\" (default 30000)")
        ->check(CLI::Range(1, 86400000))
        ->group("Gateway");
    app.add_option("--broker-grace", config.brokerGraceMs,
                   "ms without the broker after which the cards are let go to their backup host (default 10000)")
        ->check(CLI::Range(1000, 3600000))
        ->group("Gateway");
    app.add_option("--timeout", config.timeoutMs, "the library's send and receive time-out (default 100)")
        ->check(CLI::Range(10, 600000))
        ->group("Gateway");
    app.add_option("--retries", config.retries, "re-sends after the first attempt (default 0)")
        ->check(CLI::Range(0, 100))
        ->group("Gateway");
    app.add_option("--metrics", run.metrics,
                   "serve /health and Prometheus /metrics over plain HTTP on ADDR:PORT (e.g. 127.0.0.1:9464)")
        ->group("Gateway");
    app.add_flag("--trace", config.trace,
                 "write every frame and answer of every command to the log, as tavex --trace does")
        ->group("Gateway");
    app.add_option("--log-level", logLevel, "error, warning, info (default) or debug")
        ->check(CLI::IsMember({"error", "warning", "info", "debug"}))
        ->group("Gateway");
    // Has to come before the parse, or the broker options would be unknown to it and absent from
    // the help text.
    AddBrokerOptions(app, config.broker);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to stand first; otherwise --help
        // would end as a usage error.
        help = app.help();
        return true;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    for (const auto& text : cards) {
        DirectCard card;
        // An empty string means the card was read, which also leaves `error` empty for the steps
        // that follow.
        error = ReadCard(text, card);
        if (!error.empty()) return false;
        config.cards.push_back(card);
    }
    // IsMember has already limited the word, so no result is checked here; a level added to that
    // list must also be known to ParseLogLevel.
    ParseLogLevel(logLevel, config.logLevel);
    // The option's range starts at 1, so 0 can only mean that no port was given.
    if (config.serverPort == 0 && config.cards.empty()) {
        error = "no cards: give --server-port N for cards that connect, or --card IP";
        return false;
    }
    // Needs the parsed user name and port. User "lobby" gives the id "lobby"; without a user, host
    // "sign1" and port 5005 give "sign1-5005".
    if (config.id.empty()) {
        char host[256] = {};
        // One byte less than the zeroed buffer keeps a terminator even if a long name is cut.
        gethostname(host, sizeof host - 1);
        config.id = !config.broker.username.empty() ? config.broker.username
                                                    : std::string(host) + "-" + std::to_string(config.serverPort);
    }
    // The id is one topic level: "/" would split it, and + and # are MQTT wildcards. Topics
    // rewrites dots only in card addresses, so a dotted id would reach the broker unchanged.
    // Checking after the default is filled in covers user and host names too.
    if (config.id.find_first_of("/+#") != std::string::npos ||
        (config.broker.topicNames == TopicNames::Underscored && config.id.find('.') != std::string::npos)) {
        error = "--id must be a name without /, + or # (and without . for --topic-names underscored)";
        return false;
    }
    std::string metricsHost;
    int metricsPort = 0;
    // Checks the form only and drops the parts. A host name passes here and is turned down later
    // by MetricsServer::Start, so main then exits with 69, not 64.
    if (!run.metrics.empty() && !SplitHostPort(run.metrics, metricsHost, metricsPort)) {
        error = "--metrics " + run.metrics + " is not ADDR:PORT";
        return false;
    }
    // Built from the settled id, so it is the same after a restart; the broker finds a persistent
    // session by its client id.
    if (config.broker.clientId.empty()) config.broker.clientId = "tavex-gateway-" + config.id;
    // The broker keeps the gateway's subscriptions and its commands while it moves.
    config.broker.persistentSession = true;
    // Comes last so that the check sees the client id and session setting filled in above.
    return CheckBrokerSettings(config.broker, error);
}

}  // namespace tavexgw
