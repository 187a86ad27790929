// SPDX-License-Identifier: Apache-2.0
#include "command_journal.h"

namespace tavexgw {

CommandJournal::Seen CommandJournal::Begin(const std::string& card, const std::string& id, std::string& result) {
    std::lock_guard<std::mutex> hold(lock_);
    Key key{card, id};
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (it->second.empty()) return Seen::Running;
        result = it->second;
        return Seen::Done;
    }
    entries_.emplace(key, std::string());
    order_.push_back(std::move(key));
    while (order_.size() > capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
    return Seen::New;
}

void CommandJournal::Finish(const std::string& card, const std::string& id, const std::string& result) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = entries_.find({card, id});
    if (it != entries_.end()) it->second = result;
}

}  // namespace tavexgw
