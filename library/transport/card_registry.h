// SPDX-License-Identifier: Apache-2.0
// Connections that cards opened to the library's server, by the card's IP text.
// The registry lock is held only for lookups and changes; each card has its own lock,
// held for a whole exchange with that card, so two sends never interleave on one
// connection while sends to different cards run side by side.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "transport/answer_stream.h"

namespace tavex {

struct CardRecord {
    std::mutex exchangeLock;  // held for a whole exchange with the card
    // Held, with exchangeLock, to close Socket, and alone to shut it down under an
    // exchange; Socket may be read under either lock.
    std::mutex socketLock;
    platform::Socket Socket;
    AnswerStream Answers;  // under exchangeLock
    std::string Ip;
    std::uint64_t Order = 0;       // registrations count up: lists come in connection order
    std::uint64_t WatchToken = 0;  // the server's name for the connection
    // Cleared when the record is dropped; an exchange that finds it cleared sends nothing,
    // and one that ends with it cleared closes the connection.
    std::atomic<bool> Active{false};
};

class CardRegistry {
public:
    static CardRegistry& Instance();

    // The active record for exactly this IP text, or nullptr.
    std::shared_ptr<CardRecord> FindCard(std::string_view ip);

    struct Registration {
        std::shared_ptr<CardRecord> record;
        std::shared_ptr<CardRecord> replaced;  // the older record of the same IP, now dropped
    };
    // Adds a record for a new connection; an older record for the same IP is dropped.
    Registration Register(platform::Socket socket, std::string ip, std::uint64_t watchToken);

    // Drops every record; with onEveryCore a large registry on several threads (never
    // while the library unloads: Windows starts no thread then).
    void Clear(bool onEveryCore = false);

    // Takes exactly this record out, if it is still there; closes nothing.
    void Forget(const std::shared_ptr<CardRecord>& record);

    // The registered IP texts in the order the cards connected.
    std::vector<std::string> Addresses();
    std::size_t Size();

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::mutex lock_;
    std::unordered_map<std::string, std::shared_ptr<CardRecord>, TextHash, std::equal_to<>> records_;
    std::uint64_t registrations_ = 0;
};

// Marks a record dropped and closes its connection, at once when no exchange uses it, or
// else by the exchange when it ends (which is woken now: its connection is shut down).
// Never waits for an exchange.
void DropCard(CardRecord& record);
// An exchange with the record ended: closes the connection if the record was dropped
// meanwhile.
void CloseIfDropped(CardRecord& record);

}  // namespace tavex
