// SPDX-License-Identifier: Apache-2.0
#include "transport/card_registry.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "transport/ipv4_text.h"

namespace tavex {
namespace {

// Below this, one thread drops them as fast as several would.
constexpr std::size_t kRecordsPerThread = 256;

// Closing a connection costs the system some microseconds (on loopback it also handles
// the peer's end at once): a fleet of thousands is dropped on every core, so CloseServer
// stays short.
void DropOnEveryCore(const std::vector<CardRecord*>& records) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(records.size() / kRecordsPerThread, 1, cores);
    const std::size_t share = (records.size() + threads - 1) / threads;
    const auto dropRange = [&](std::size_t first) {
        const std::size_t last = std::min(records.size(), first + share);
        for (std::size_t i = first; i < last; ++i) DropCard(*records[i]);
    };
    std::vector<std::thread> helpers;
    std::size_t first = share;
    for (std::size_t t = 1; t < threads; ++t, first += share) {
        try {
            helpers.emplace_back(dropRange, first);
        } catch (...) {
            break;  // no thread to be had: this one does the rest
        }
    }
    for (std::size_t rest = first; rest < records.size(); rest += share) dropRange(rest);
    dropRange(0);
    for (auto& helper : helpers) helper.join();
}

// The caller holds record.exchangeLock.
void CloseConnection(CardRecord& record) {
    std::lock_guard<BriefLock> socket(record.socketLock);
    record.Socket.reset();
}

}  // namespace

std::string CardRecord::Ip() const { return FormatDottedIpv4(Address); }

CardRegistry& CardRegistry::Instance() {
    // A plain static, so unloading the library frees it. The server control makes it
    // before itself, so it is still there when the servers stop at unload.
    static CardRegistry registry;
    return registry;
}

std::shared_ptr<CardRecord> CardRegistry::FindCard(std::string_view ip) {
    const auto address = ParseDottedIpv4(ip);
    // Texts are compared as they are: "127.000.0.2" names no card.
    if (!address || FormatDottedIpv4(*address) != ip) return nullptr;
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(*address);
    if (found == records_.end() || !found->second->Active) return nullptr;
    return found->second;
}

CardRegistry::Registration CardRegistry::Register(platform::Socket socket, std::uint32_t address, std::uint64_t token,
                                                  std::span<const std::uint8_t> answerStarted) {
    auto record = std::make_shared<CardRecord>();
    record->Socket = std::move(socket);
    record->Address = address;
    record->Token = token;
    if (!answerStarted.empty()) record->Answers.OweRestOf(answerStarted, platform::monotonic_ms());
    record->Active = true;
    Registration registration;
    {
        std::lock_guard<std::mutex> lock(lock_);
        auto& slot = records_[address];
        registration.replaced = std::move(slot);
        if (registration.replaced) {
            const CardRecord& older = *registration.replaced;
            const std::int64_t now = platform::monotonic_ms();
            const bool inWindow = older.Replacements > 0 && now - older.FirstReplacementMs < kReplacementWindowMs;
            record->Replacements = inWindow ? older.Replacements + 1 : 1;
            record->FirstReplacementMs = inWindow ? older.FirstReplacementMs : now;
        }
        slot = record;
        Changed();
    }
    registration.record = std::move(record);
    if (registration.replaced) DropCard(*registration.replaced);
    return registration;
}

void CardRegistry::Clear(bool onEveryCore) {
    decltype(records_) dropped;
    {
        std::lock_guard<std::mutex> lock(lock_);
        dropped.swap(records_);
        if (!dropped.empty()) Changed();
    }
    if (!onEveryCore) {
        for (const auto& [address, record] : dropped) DropCard(*record);
        return;
    }
    std::vector<CardRecord*> records;
    records.reserve(dropped.size());
    for (const auto& [address, record] : dropped) records.push_back(record.get());
    DropOnEveryCore(records);
}

void CardRegistry::Forget(const std::shared_ptr<CardRecord>& record) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(record->Address);
    if (found != records_.end() && found->second == record) {
        records_.erase(found);
        Changed();
    }
}

int CardRegistry::Changes() {
    std::lock_guard<std::mutex> lock(lock_);
    return changes_;
}

int CardRegistry::WaitForChange(int seen, int timeoutMs) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return changes_ != seen; });
    return changes_;
}

void CardRegistry::Changed() {
    changes_ = changes_ == INT_MAX ? 0 : changes_ + 1;
    changed_.notify_all();
}

std::vector<std::string> CardRegistry::Addresses() {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ordered;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ordered.reserve(records_.size());
        for (const auto& [address, record] : records_) ordered.emplace_back(record->Token, address);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> addresses;
    addresses.reserve(ordered.size());
    for (const auto& entry : ordered) addresses.push_back(FormatDottedIpv4(entry.second));
    return addresses;
}

std::size_t CardRegistry::Size() {
    std::lock_guard<std::mutex> lock(lock_);
    return records_.size();
}

// Cleared first, so an exchange that holds the lock now sees it when it ends; one that
// ends between the failed try and the shutdown closes the socket itself, which the
// socket lock makes safe to look at.
void DropCard(CardRecord& record) {
    record.Active = false;
    std::unique_lock<std::mutex> exchange(record.exchangeLock, std::try_to_lock);
    if (exchange.owns_lock()) {
        CloseConnection(record);
        return;
    }
    std::lock_guard<BriefLock> socket(record.socketLock);
    if (record.Socket.valid()) platform::shutdown_socket(record.Socket.get());
}

void CloseIfDropped(CardRecord& record) {
    if (record.Active) return;
    std::lock_guard<std::mutex> exchange(record.exchangeLock);
    CloseConnection(record);
}

}  // namespace tavex
