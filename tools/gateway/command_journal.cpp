// SPDX-License-Identifier: Apache-2.0
#include "command_journal.h"

namespace tavexgw {

std::string CommandJournal::Key(const std::string& card, const std::string& client, const std::string& id) {
    // Ids and client names hold no NUL (they are refused on arrival).
    std::string key = card;
    key += '\0';
    key += client;
    key += '\0';
    key += id;
    return key;
}

void CommandJournal::Add(std::string key, Entry entry) {
    order_.push_back(key);
    entries_.insert_or_assign(std::move(key), std::move(entry));
    while (order_.size() > capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

CommandJournal::Seen CommandJournal::Begin(const std::string& card, const std::string& client, const std::string& id,
                                           std::uint64_t fingerprint, Result& result) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string key = Key(card, client, id);
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (it->second.fingerprint != fingerprint) return Seen::Reused;
        if (!it->second.done) return Seen::Running;
        result = it->second.result;
        return Seen::Done;
    }
    Add(std::move(key), Entry{fingerprint, false, nullptr});
    return Seen::New;
}

void CommandJournal::Finish(const std::string& card, const std::string& client, const std::string& id,
                            const Result& result) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = entries_.find(Key(card, client, id));
    if (it == entries_.end()) return;
    it->second.done = true;
    it->second.result = result;
}

void CommandJournal::Forget(const std::string& card, const std::string& client, const std::string& id) {
    std::lock_guard<std::mutex> hold(lock_);
    // Its place in `order_` stays until it comes round; erasing a missing key then is harmless.
    entries_.erase(Key(card, client, id));
}

void CommandJournal::Learn(const std::string& card, const std::string& client, const std::string& id,
                           std::uint64_t fingerprint, const Result& result) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string key = Key(card, client, id);
    if (entries_.count(key) != 0) return;
    Add(std::move(key), Entry{fingerprint, true, result});
}

}  // namespace tavexgw
