// SPDX-License-Identifier: Apache-2.0
// The commands a gateway has taken on, by card and id, so that a command the broker
// delivers again (QoS 1 after a lost acknowledgement, or a client repeating itself)
// is answered with its first result instead of being sent to the card twice.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tavexgw {

class CommandJournal {
public:
    explicit CommandJournal(std::size_t capacity = 10000) : capacity_(capacity) {}

    enum class Seen { New, Running, Done };

    // Records the command as running when it is new. For a finished one, `result` is
    // the result it was answered with.
    Seen Begin(const std::string& card, const std::string& id, std::string& result);
    void Finish(const std::string& card, const std::string& id, const std::string& result);

private:
    using Key = std::pair<std::string, std::string>;
    std::mutex lock_;
    std::size_t capacity_;
    std::map<Key, std::string> entries_;  // empty text: still running
    std::deque<Key> order_;               // oldest first, forgotten beyond capacity
};

}  // namespace tavexgw
