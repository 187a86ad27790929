#include "transport/card_registry.h"

#include <algorithm>

namespace tavex {

CardRegistry& CardRegistry::Instance() {
    // A plain static, so unloading the library frees it. The server control makes it
    // before itself, so it is still there when the servers stop at unload.
    static CardRegistry registry;
    return registry;
}

std::shared_ptr<CardRecord> CardRegistry::FindCard(std::string_view ip) {
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto& record : records_) {
        if (record->Active && record->Ip == ip) return record;
    }
    return nullptr;
}

bool CardRegistry::Register(platform::SocketHandle socket, const std::string& ip) {
    std::shared_ptr<CardRecord> replaced;
    {
        std::lock_guard<std::mutex> lock(lock_);
        auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const auto& record) { return record->Ip == ip; });
        if (found != records_.end()) {
            if ((*found)->Socket == socket) return false;
            replaced = *found;
            records_.erase(found);
        }
        auto record = std::make_shared<CardRecord>();
        record->Socket = socket;
        record->Ip = ip;
        record->Active = true;
        records_.push_back(std::move(record));
    }
    if (replaced) DropCard(replaced);
    return true;
}

void CardRegistry::Clear() {
    std::vector<std::shared_ptr<CardRecord>> dropped;
    {
        std::lock_guard<std::mutex> lock(lock_);
        dropped.swap(records_);
    }
    for (const auto& record : dropped) DropCard(record);
}

std::size_t CardRegistry::Size() {
    std::lock_guard<std::mutex> lock(lock_);
    return records_.size();
}

std::vector<std::string> CardRegistry::Addresses() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::string> addresses;
    for (const auto& record : records_) addresses.push_back(record->Ip);
    return addresses;
}

std::vector<std::shared_ptr<CardRecord>> CardRegistry::Records() {
    std::lock_guard<std::mutex> lock(lock_);
    return records_;
}

void CardRegistry::Forget(const std::shared_ptr<CardRecord>& record) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = std::find(records_.begin(), records_.end(), record);
    if (found != records_.end()) records_.erase(found);
}

void DropCard(const std::shared_ptr<CardRecord>& record) {
    {
        // A dropped card's exchange has no future: end its wait (for the card's answer,
        // up to the receive time-out) now, so whoever drops it is not held that long.
        std::lock_guard<std::mutex> socket(record->socketLock);
        platform::shutdown_socket(record->Socket);
    }
    // The socket itself goes only once the exchange is over: it must not be closed, and
    // its number reused, under the exchange.
    std::lock_guard<std::mutex> exchange(record->exchangeLock);
    CloseCardConnection(*record);
}

void CloseCardConnection(CardRecord& record) {
    record.Active = false;
    std::lock_guard<std::mutex> socket(record.socketLock);
    if (record.Socket != platform::kInvalidSocket) {
        platform::close_socket(record.Socket);
        record.Socket = platform::kInvalidSocket;
    }
}

}  // namespace tavex
