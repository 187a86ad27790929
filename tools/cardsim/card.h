// SPDX-License-Identifier: Apache-2.0
// The card itself, apart from any line: takes the frames (or the errors) a line's
// splitter produced, decodes them, keeps the state, logs an event for each, and says
// what to send back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cardsim/card_model.h"
#include "cardsim/event_log.h"
#include "cardsim/reply_policy.h"

namespace cardsim {

struct Origin {
    std::string channel;  // "udp", "tcp", "server", "serial"
    std::string peer;     // "127.0.0.1:8801", the device path, ...
};

class Card {
public:
    Card(DecodeOptions decode, std::vector<ReplyPolicy> policies, std::string statePath, EventLog& log);

    // The reply chunks for one item; empty when the card stays quiet.
    std::vector<ReplyChunk> Receive(const SplitItem& item, const Origin& origin);

    void SaveState();
    const CardState& State() const { return state_; }

    // Told about every item once the card has dealt with it: the decoded frame (null for
    // bytes the splitter refused), the state after its effects, and its readable line.
    using Observer = std::function<void(const Decoded*, const CardState&, const std::string&)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

private:
    DecodeOptions decode_;
    ReplyPlan plan_;
    std::string statePath_;
    EventLog& log_;
    CardState state_;
    Observer observer_;
};

}  // namespace cardsim
