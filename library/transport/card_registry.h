// SPDX-License-Identifier: Apache-2.0
// Connections that cards opened to the library's server, by the card's address.
// The registry lock is held only for lookups and changes; each card has its own lock,
// held for a whole exchange with that card, so two sends never interleave on one
// connection while sends to different cards run side by side. A fleet holds thousands of
// records: each is kept small.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "transport/answer_stream.h"

namespace tavex {

// Held for a few instructions only (a shutdown, a close): a byte where a mutex would cost
// forty per card.
class BriefLock {
public:
    void lock() noexcept {
        while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() noexcept { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_;
};

struct CardRecord {
    std::mutex exchangeLock;  // held for a whole exchange with the card
    // Held, with exchangeLock, to close Socket, and alone to shut it down under an
    // exchange; Socket may be read under either lock.
    BriefLock socketLock;
    // Cleared when the record is dropped; an exchange that finds it cleared sends nothing,
    // and one that ends with it cleared closes the connection.
    std::atomic<bool> Active{false};
    std::uint32_t Address = 0;  // the card's IPv4 address, host order
    platform::Socket Socket;
    // The server's name for the connection. Names count up across servers, so they also
    // give the order the cards connected in.
    std::uint64_t Token = 0;
    // How often this address replaced its own connection in a row, each time within
    // kReplacementWindowMs of the first: a card is known by its address alone, so two
    // peers behind one address take the card from each other.
    std::int64_t FirstReplacementMs = 0;
    std::uint32_t Replacements = 0;
    AnswerStream Answers;  // under exchangeLock

    std::string Ip() const;
};

inline constexpr std::int64_t kReplacementWindowMs = 10000;
// From this many replacements within the window, sends to the card say so in the trace.
inline constexpr std::uint32_t kReplacementsWorthANote = 3;

class CardRegistry {
public:
    static CardRegistry& Instance();

    // The active record for exactly this IP text (dotted decimal as the system writes
    // it: "127.0.0.2", never "127.000.0.2"), or nullptr.
    std::shared_ptr<CardRecord> FindCard(std::string_view ip);

    struct Registration {
        std::shared_ptr<CardRecord> record;
        std::shared_ptr<CardRecord> replaced;  // the older record of the same address, now dropped
    };
    // Adds a record for a new connection; an older record for the same address is
    // dropped. answerStarted: the start of a greeting answer whose rest has not come; it
    // is skipped as an answer owed.
    Registration Register(platform::Socket socket, std::uint32_t address, std::uint64_t token,
                          std::span<const std::uint8_t> answerStarted = {});

    // Drops every record; with onEveryCore a large registry on several threads (never
    // while the library unloads: Windows starts no thread then).
    void Clear(bool onEveryCore = false);

    // Takes exactly this record out, if it is still there; closes nothing.
    void Forget(const std::shared_ptr<CardRecord>& record);

    // The registered IP texts in the order the cards connected.
    std::vector<std::string> Addresses();
    std::size_t Size();

    // The list's change number: counts registrations and drops, 0 .. INT_MAX then 0.
    int Changes();
    // Returns the change number once it differs from `seen`, or when timeoutMs have
    // passed.
    int WaitForChange(int seen, int timeoutMs);

private:
    // The caller holds lock_.
    void Changed();

    std::mutex lock_;
    std::condition_variable changed_;
    int changes_ = 0;
    std::unordered_map<std::uint32_t, std::shared_ptr<CardRecord>> records_;
};

// Marks a record dropped and closes its connection, at once when no exchange uses it, or
// else by the exchange when it ends (which is woken now: its connection is shut down).
// Never waits for an exchange.
void DropCard(CardRecord& record);
// An exchange with the record ended: closes the connection if the record was dropped
// meanwhile.
void CloseIfDropped(CardRecord& record);

}  // namespace tavex
