// SPDX-License-Identifier: Apache-2.0
#include "transport/card_registry.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tavex {
namespace {

// Below this, one thread drops them as fast as several would.
constexpr std::size_t kRecordsPerThread = 2048;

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
    std::lock_guard<std::mutex> socket(record.socketLock);
    record.Socket.reset();
}

}  // namespace

CardRegistry& CardRegistry::Instance() {
    // A plain static, so unloading the library frees it. The server control makes it
    // before itself, so it is still there when the servers stop at unload.
    static CardRegistry registry;
    return registry;
}

std::shared_ptr<CardRecord> CardRegistry::FindCard(std::string_view ip) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(ip);
    if (found == records_.end() || !found->second->Active) return nullptr;
    return found->second;
}

CardRegistry::Registration CardRegistry::Register(platform::Socket socket, std::string ip,
                                                  std::uint64_t watchToken) {
    auto record = std::make_shared<CardRecord>();
    record->Socket = std::move(socket);
    record->WatchToken = watchToken;
    record->Active = true;
    Registration registration;
    {
        std::lock_guard<std::mutex> lock(lock_);
        record->Order = ++registrations_;
        record->Ip = ip;
        auto& slot = records_[std::move(ip)];
        registration.replaced = std::move(slot);
        slot = record;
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
    }
    if (!onEveryCore) {
        for (const auto& [ip, record] : dropped) DropCard(*record);
        return;
    }
    std::vector<CardRecord*> records;
    records.reserve(dropped.size());
    for (const auto& [ip, record] : dropped) records.push_back(record.get());
    DropOnEveryCore(records);
}

void CardRegistry::Forget(const std::shared_ptr<CardRecord>& record) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(record->Ip);
    if (found != records_.end() && found->second == record) records_.erase(found);
}

std::vector<std::string> CardRegistry::Addresses() {
    std::vector<std::pair<std::uint64_t, std::string>> ordered;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ordered.reserve(records_.size());
        for (const auto& [ip, record] : records_) ordered.emplace_back(record->Order, ip);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> addresses;
    addresses.reserve(ordered.size());
    for (auto& entry : ordered) addresses.push_back(std::move(entry.second));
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
    std::lock_guard<std::mutex> socket(record.socketLock);
    if (record.Socket.valid()) platform::shutdown_socket(record.Socket.get());
}

void CloseIfDropped(CardRecord& record) {
    if (record.Active) return;
    std::lock_guard<std::mutex> exchange(record.exchangeLock);
    CloseConnection(record);
}

}  // namespace tavex
