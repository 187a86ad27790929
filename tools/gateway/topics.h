// SPDX-License-Identifier: Apache-2.0
// The topics of a fleet under one prefix:
//   P/cards/<ip>/online     retained presence of a card: which gateway holds it
//   P/cards/<ip>/command    commands for the card, only the holding gateway subscribes
//   P/cards/<ip>/result     the results of those commands
//   P/gateways/<id>/online  retained presence of a gateway, its will says offline
#pragma once

#include <string>

namespace tavexgw {

struct Topics {
    std::string prefix;

    std::string CardOnline(const std::string& ip) const { return prefix + "/cards/" + ip + "/online"; }
    std::string CardCommand(const std::string& ip) const { return prefix + "/cards/" + ip + "/command"; }
    std::string CardResult(const std::string& ip) const { return prefix + "/cards/" + ip + "/result"; }
    std::string GatewayOnline(const std::string& id) const { return prefix + "/gateways/" + id + "/online"; }
    std::string EveryCardOnline() const { return prefix + "/cards/+/online"; }
    std::string EveryGatewayOnline() const { return prefix + "/gateways/+/online"; }

    // The <name> of P/<kind>/<name>/<leaf>, or empty when the topic is not of that shape.
    std::string NameIn(const std::string& topic, const std::string& kind, const std::string& leaf) const {
        const std::string head = prefix + "/" + kind + "/";
        const std::string tail = "/" + leaf;
        if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) != 0 ||
            topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0) {
            return {};
        }
        const std::string name = topic.substr(head.size(), topic.size() - head.size() - tail.size());
        return name.find('/') == std::string::npos ? name : std::string();
    }
};

}  // namespace tavexgw
