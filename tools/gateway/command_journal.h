// SPDX-License-Identifier: Apache-2.0
// The commands a gateway has taken on, by card, client and id, so that a command the
// broker delivers again (QoS 1 after a lost acknowledgement, a client repeating itself,
// a card's earlier holder that carried it out) is answered with its first result instead
// of being sent to the card twice. Bounded: the oldest are forgotten first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "command_result.h"

namespace tavexgw {

class CommandJournal {
public:
    explicit CommandJournal(std::size_t capacity = 20000) : capacity_(capacity) {}

    enum class Seen {
        New,      // recorded as running now
        Running,  // its result is on the way
        Done,     // `result` is the result it was answered with
        Reused,   // the id was used for another command: nothing is run
    };

    Seen Begin(const std::string& card, const std::string& client, const std::string& id, std::uint64_t fingerprint,
               Result& result);
    void Finish(const std::string& card, const std::string& client, const std::string& id,
                const Result& result);
    // A command not carried out after all (busy, expired, moved): forgotten, so that
    // sending it again runs it.
    void Forget(const std::string& card, const std::string& client, const std::string& id);
    // What another gateway did: `result` null means it was running when that gateway let
    // go of the card. Entries already known are kept.
    void Learn(const std::string& card, const std::string& client, const std::string& id, std::uint64_t fingerprint,
               const Result& result);

private:
    struct Entry {
        std::uint64_t fingerprint = 0;
        bool done = false;
        Result result;
    };
    static std::string Key(const std::string& card, const std::string& client, const std::string& id);
    void Add(std::string key, Entry entry);

    std::mutex lock_;
    std::size_t capacity_;
    std::unordered_map<std::string, Entry> entries_;
    std::deque<std::string> order_;  // oldest first
};

}  // namespace tavexgw
