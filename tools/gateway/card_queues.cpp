// SPDX-License-Identifier: Apache-2.0
#include "card_queues.h"

#include <algorithm>

namespace tavexgw {

CardQueues::CardQueues(int workers, std::size_t perCard, Run run, Refuse refuse)
    : perCard_(perCard), run_(std::move(run)), refuse_(std::move(refuse)) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

CardQueues::~CardQueues() {
    Stop(std::chrono::milliseconds(0));
    Join();
}

void CardQueues::MakeReady(const std::string& card, Queue& q) {
    if (q.ready || q.running || q.closed || q.commands.empty()) return;
    q.ready = true;
    ready_.push_back(card);
    wake_.notify_one();
}

CardQueues::Offer CardQueues::Add(const std::string& card, QueuedCommand&& command) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return Offer::Stopped;
    Queue& q = queues_[card];
    if (q.commands.size() >= perCard_) return Offer::Busy;
    q.commands.push_back(std::move(command));
    ++waiting_;
    MakeReady(card, q);
    return Offer::Queued;
}

void CardQueues::Close(const std::string& card) {
    std::lock_guard<std::mutex> hold(lock_);
    queues_[card].closed = true;
}

void CardQueues::Open(const std::string& card) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = queues_.find(card);
    if (it == queues_.end()) return;
    it->second.closed = false;
    MakeReady(card, it->second);
}

std::vector<QueuedCommand> CardQueues::Drain(const std::string& card) {
    std::vector<QueuedCommand> out;
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = queues_.find(card);
    if (it == queues_.end()) return out;
    for (auto& c : it->second.commands) out.push_back(std::move(c));
    waiting_ -= it->second.commands.size();
    it->second.commands.clear();
    // A card in ready_ with nothing left is skipped when its turn comes.
    if (!it->second.running && !it->second.ready) queues_.erase(it);
    return out;
}

void CardQueues::ExpireOverdue() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, QueuedCommand>> overdue;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (waiting_ == 0) return;
        for (auto& [card, q] : queues_) {
            auto& c = q.commands;
            const auto keep = std::stable_partition(c.begin(), c.end(), [&](const QueuedCommand& x) { return x.expires > now; });
            for (auto it = keep; it != c.end(); ++it) overdue.emplace_back(card, std::move(*it));
            waiting_ -= static_cast<std::size_t>(c.end() - keep);
            c.erase(keep, c.end());
        }
    }
    for (auto& [card, command] : overdue) refuse_(card, command, "expired");
}

void CardQueues::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return !ready_.empty() || stopping_; });
        if (stopping_) return;
        std::string card = std::move(ready_.front());
        ready_.pop_front();
        Queue& q = queues_[card];
        q.ready = false;
        if (q.commands.empty() || q.closed) continue;
        QueuedCommand command = std::move(q.commands.front());
        q.commands.pop_front();
        --waiting_;
        q.running = true;
        ++running_;
        hold.unlock();
        if (command.expires <= std::chrono::steady_clock::now()) {
            refuse_(card, command, "expired");
        } else {
            run_(card, command);
        }
        hold.lock();
        --running_;
        // References into queues_ may have moved while unlocked: look the card up again.
        Queue& after = queues_[card];
        after.running = false;
        if (after.commands.empty() && !after.closed) {
            queues_.erase(card);
        } else {
            MakeReady(card, after);
        }
        if (running_ == 0) idle_.notify_all();
    }
}

void CardQueues::Stop(std::chrono::milliseconds grace) {
    std::vector<std::pair<std::string, QueuedCommand>> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& [card, q] : queues_) {
            for (auto& c : q.commands) left.emplace_back(card, std::move(c));
            q.commands.clear();
        }
        waiting_ = 0;
        ready_.clear();
        wake_.notify_all();
    }
    for (auto& [card, command] : left) refuse_(card, command, "shutting-down");
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait_for(hold, grace, [this] { return running_ == 0; });
}

void CardQueues::Join() {
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
}

std::size_t CardQueues::Waiting() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_;
}

std::size_t CardQueues::DeepestQueue() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::size_t deepest = 0;
    for (const auto& [card, q] : queues_) deepest = std::max(deepest, q.commands.size());
    return deepest;
}

int CardQueues::Running() const {
    std::lock_guard<std::mutex> hold(lock_);
    return running_;
}

}  // namespace tavexgw
