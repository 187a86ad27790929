// SPDX-License-Identifier: Apache-2.0
// The gateway: holds card connections (the card server's, and cards reached over UDP or
// TCP), announces which cards it holds, takes commands for exactly those cards from
// the broker and answers each with its result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "broker_link.h"
#include "broker_settings.h"
#include "command_journal.h"
#include "command_message.h"
#include "topics.h"
#include "worker_pool.h"

namespace tavexgw {

struct DirectCard {
    std::string ip;
    int netMode = 1;  // 1 UDP, 2 TCP
};

struct GatewayConfig {
    BrokerSettings broker;
    std::string id;
    int serverPort = 0;  // 0: no card server
    std::vector<DirectCard> cards;
    int workers = 4;
    int timeoutMs = 0;   // 0: the library's default
    int retries = -1;    // -1: the library's default
};

class Gateway {
public:
    explicit Gateway(const GatewayConfig& config);
    ~Gateway();

    // Opens the card server and connects to the broker; false with `error` when either
    // cannot be done.
    bool Start(std::string& error);
    // Follows the card server's connections until Stop.
    void Run();
    // From any thread; Run then says goodbye (cards and gateway offline) and returns.
    void Stop();

private:
    struct Held {
        int netMode = 3;
        std::string since;
    };
    struct Presence {
        std::string gateway;
        bool online = false;
    };

    void OnConnect();
    void OnMessage(const std::string& topic, const std::string& payload);
    void Dispatch(const std::string& topic, const std::string& payload);
    void OnCommand(const std::string& ip, const std::string& payload);
    void OnCardPresence(const std::string& ip, const std::string& payload);
    void OnGatewayPresence(const std::string& gateway, const std::string& payload);
    void FollowServerCards();
    void Take(const std::string& ip, int netMode);
    void Release(const std::string& ip);
    void Execute(const std::string& ip, int netMode, const CommandMessage& message);
    void Answer(const std::string& ip, const std::string& result);
    std::string CardPresence(const std::string& ip, bool online, const std::string& since) const;
    std::string GatewayPresence(bool online) const;
    void Log(const std::string& line) const;

    const GatewayConfig config_;
    const Topics topics_;
    const std::string started_;
    BrokerLink link_;
    CommandJournal journal_;
    std::unique_ptr<WorkerPool> pool_;

    std::mutex lock_;  // held_ and presence_
    std::map<std::string, Held> held_;
    std::map<std::string, Presence> presence_;  // the last retained presence seen per card

    // The library's program builder and image group collect across calls: one such
    // command at a time.
    std::mutex collectingLock_;

    std::mutex stopLock_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    std::atomic<bool> closing_{false};  // saying goodbye: new commands are not taken
};

}  // namespace tavexgw
