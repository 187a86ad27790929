// Connections that cards opened to the library's server, by the card's IP text.
// The registry lock is held only for lookups and changes; each card has its own lock,
// held for a whole exchange with that card, so two sends never interleave on one
// connection while sends to different cards run side by side.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tavex {

struct CardRecord {
    std::mutex exchangeLock;  // held for a whole exchange with the card
    // Held, with exchangeLock, to change Socket, and alone to wake an exchange waiting on
    // it; Socket may be read under either lock.
    std::mutex socketLock;
    platform::SocketHandle Socket = platform::kInvalidSocket;
    std::string Ip;
    std::atomic<bool> Active{false};  // cleared (under exchangeLock) when the record is dropped
};

class CardRegistry {
public:
    static CardRegistry& Instance();

    // First active record for exactly this IP text, or nullptr.
    std::shared_ptr<CardRecord> FindCard(std::string_view ip);

    // Adds a record for a new connection; an older record for the same IP is dropped and
    // its socket closed. Returns false (and adds nothing) when the same socket is
    // already registered for that IP.
    bool Register(platform::SocketHandle socket, const std::string& ip);

    // Drops every record and closes its socket.
    void Clear();

    // The records as they are now; the registry may change once this returns.
    std::vector<std::shared_ptr<CardRecord>> Records();
    // Takes exactly this record out of the list, if it is still there; closes nothing.
    void Forget(const std::shared_ptr<CardRecord>& record);

    // Tests only.
    std::size_t Size();
    std::vector<std::string> Addresses();

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<CardRecord>> records_;
};

// Marks a record dropped and closes its socket once no exchange uses it. An exchange in
// progress is woken (its connection shut down) rather than waited out.
void DropCard(const std::shared_ptr<CardRecord>& record);
// The same for a caller that already holds the record's exchangeLock.
void CloseCardConnection(CardRecord& record);

}  // namespace tavex
