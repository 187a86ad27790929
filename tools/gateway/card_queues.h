// SPDX-License-Identifier: Apache-2.0
// A queue per card and a fixed set of workers taking turns across the cards: a card
// runs one command at a time (its line carries one at a time), cards with work are
// served in rotation so a busy card holds up no other, each queue is bounded, and a
// command past its expiry is answered instead of run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "command_message.h"

namespace tavexgw {

// Where a result goes besides the card's result topic: an MQTT 5 response topic and its
// correlation data, when the command came with them.
struct ReplyRoute {
    std::string topic;
    std::string correlation;
};

struct QueuedCommand {
    CommandMessage message;
    ReplyRoute reply;
    std::chrono::steady_clock::time_point received;
    std::chrono::steady_clock::time_point expires;
    std::chrono::steady_clock::duration intake{};  // the gateway's own work on arrival
};

class CardQueues {
public:
    // Carries the command out (a worker thread, the card is the worker's alone).
    using Run = std::function<void(const std::string& card, QueuedCommand& command)>;
    // Answers a command that is not carried out: "expired" or "shutting-down".
    using Refuse = std::function<void(const std::string& card, QueuedCommand& command, const char* name)>;

    CardQueues(int workers, std::size_t perCard, Run run, Refuse refuse);
    ~CardQueues();  // Stop(), if not done
    CardQueues(const CardQueues&) = delete;
    CardQueues& operator=(const CardQueues&) = delete;

    enum class Offer { Queued, Busy, Stopped };
    Offer Add(const std::string& card, QueuedCommand&& command);

    // A closed card's commands wait (the gateway is still learning what an earlier
    // holder did); opening it lets them run. Cards are open unless closed.
    void Close(const std::string& card);
    void Open(const std::string& card);

    // Takes out the card's waiting commands (not the one running), for the caller to answer.
    std::vector<QueuedCommand> Drain(const std::string& card);

    // Answers every command past its expiry, wherever it waits.
    void ExpireOverdue();

    // Takes no more commands, answers the waiting ones "shutting-down", and lets the
    // running ones finish for up to `grace`; then returns (a worker still busy is left to
    // end with its library call, which the caller can cut short).
    void Stop(std::chrono::milliseconds grace);
    // After Stop: waits for the workers.
    void Join();

    std::size_t Waiting() const;        // commands waiting, every card
    std::size_t DeepestQueue() const;   // the longest queue of one card
    int Running() const;

private:
    struct Queue {
        std::deque<QueuedCommand> commands;
        bool running = false;
        bool closed = false;
        bool ready = false;  // in ready_
    };
    void Work();
    void MakeReady(const std::string& card, Queue& q);

    const std::size_t perCard_;
    const Run run_;
    const Refuse refuse_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::unordered_map<std::string, Queue> queues_;
    std::deque<std::string> ready_;  // cards with work, not running, in turn
    std::size_t waiting_ = 0;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tavexgw
