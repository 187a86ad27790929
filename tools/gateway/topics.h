// SPDX-License-Identifier: Apache-2.0
// The topics of a fleet under one prefix P. What a gateway writes carries its own name
// as the last level, so a broker's ACL can let each gateway account write only its own
// (`pattern write P/cards/+/result/%u`):
//   P/cards/<card>/command          commands for the card; only its holder subscribes
//   P/cards/<card>/result/<gw>      results of the commands gateway <gw> carried out
//   P/cards/<card>/online/<gw>      retained: whether <gw> holds the card, since when
//   P/cards/<card>/ledger/<gw>      retained: the last commands <gw> ran for the card,
//                                   read by the next holder so that none runs twice
//   P/gateways/<gw>/online          retained presence of a gateway, its will says offline
//   P/gateways/<gw>/info            retained: version, cards held, queue depths
//   P/gateways/<gw>/probe           the gateway's own keep-alive (nobody subscribes)
//   P/clients/<client>/result       MQTT 5 results for a client that asked for them there
// A card is written by its address, each "." as "_" with underscored names (brokers
// that refuse "." in a topic level).
#pragma once

#include <optional>
#include <string>

namespace tavexgw {

enum class TopicNames { Dotted, Underscored };

struct TopicParts {
    std::string kind;  // "cards", "gateways" or "clients"
    std::string name;  // card address (always dotted), gateway id or client id
    std::string leaf;  // "command", "result", "online", "ledger", "info", ...
    std::string by;    // the writing gateway of a card topic; empty for "command"
};

struct Topics {
    std::string prefix = "tavex";
    TopicNames names = TopicNames::Dotted;

    std::string CardLevel(const std::string& ip) const {
        if (names == TopicNames::Dotted) return ip;
        std::string level = ip;
        for (char& c : level) {
            if (c == '.') c = '_';
        }
        return level;
    }
    std::string Card(const std::string& ip, const std::string& leaf) const {
        return prefix + "/cards/" + CardLevel(ip) + "/" + leaf;
    }
    std::string CardCommand(const std::string& ip) const { return Card(ip, "command"); }
    std::string CardResult(const std::string& ip, const std::string& gw) const { return Card(ip, "result/" + gw); }
    std::string CardOnline(const std::string& ip, const std::string& gw) const { return Card(ip, "online/" + gw); }
    std::string CardLedger(const std::string& ip, const std::string& gw) const { return Card(ip, "ledger/" + gw); }
    std::string EveryCardOnline() const { return prefix + "/cards/+/online/+"; }
    std::string Gateway(const std::string& id, const std::string& leaf) const {
        return prefix + "/gateways/" + id + "/" + leaf;
    }
    std::string GatewayOnline(const std::string& id) const { return Gateway(id, "online"); }
    std::string EveryGatewayOnline() const { return prefix + "/gateways/+/online"; }
    std::string ClientResult(const std::string& client) const { return prefix + "/clients/" + client + "/result"; }

    // What a topic of this fleet names; nothing for a topic of another shape or prefix.
    std::optional<TopicParts> Parse(const std::string& topic) const {
        if (topic.size() <= prefix.size() + 1 || topic.compare(0, prefix.size(), prefix) != 0 ||
            topic[prefix.size()] != '/') {
            return std::nullopt;
        }
        std::string levels[5];
        int count = 0;
        std::size_t start = prefix.size() + 1;
        for (;;) {
            const std::size_t slash = topic.find('/', start);
            if (count == 5) return std::nullopt;
            levels[count++] = topic.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        for (int i = 0; i < count; ++i) {
            if (levels[i].empty()) return std::nullopt;
        }
        TopicParts parts{levels[0], levels[1], count > 2 ? levels[2] : "", count > 3 ? levels[3] : ""};
        if (parts.kind == "cards") {
            const bool byGateway = count == 4 && parts.leaf != "command";
            if (!(count == 3 && parts.leaf == "command") && !byGateway) return std::nullopt;
            if (names == TopicNames::Underscored) {
                if (parts.name.find('.') != std::string::npos) return std::nullopt;
                for (char& c : parts.name) {
                    if (c == '_') c = '.';
                }
            }
            return parts;
        }
        if ((parts.kind == "gateways" || parts.kind == "clients") && count == 3) return parts;
        return std::nullopt;
    }
};

}  // namespace tavexgw
