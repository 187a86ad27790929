// SPDX-License-Identifier: Apache-2.0
// The gateway: holds card connections (the card server's, and cards reached over UDP or
// TCP), announces which cards it holds, takes commands for exactly those cards from the
// broker, carries each out at most once and answers it.
//
// Who holds a card: each gateway announces its own claim (retained, with the time the
// card connected to it). When two claim one card the newer connection wins and the
// older holder lets go at once (it closes its connection to the card). A gateway that
// hears nothing from the broker for longer than its grace lets go of its dial-in cards
// (it closes its card server), so that they dial their backup host; it opens the server
// again once the broker is back.
//
// At most once: the holder keeps a retained ledger of each card's last commands, written
// before a command goes to the card; the next holder reads it before it runs anything,
// answers commands already carried out with their result and those cut short "lost".
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "broker_link.h"
#include "broker_settings.h"
#include "card_queues.h"
#include "command_journal.h"
#include "command_message.h"
#include "command_result.h"
#include "file_sandbox.h"
#include "gateway_log.h"
#include "gateway_metrics.h"
#include "metrics_server.h"
#include "topics.h"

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
    int workers = 256;
    int queueLimit = 100;      // commands waiting per card
    int expiryMs = 30000;      // a command not carried out by then is answered "expired"
    int brokerGraceMs = 10000; // cards are let go after this long without the broker
    int timeoutMs = 0;         // 0: the library's default
    int retries = -1;          // -1: the library's default
    std::string filesDir;      // empty: no file commands
    LogLevel logLevel = LogLevel::Info;
    bool trace = false;        // every frame and answer to the log, as tavex --trace writes them
};

// Exit status of a gateway that stops because another runs with its --id.
inline constexpr int kExitTwin = 75;

class Gateway {
public:
    explicit Gateway(const GatewayConfig& config);
    ~Gateway();

    // Opens the card server and connects to the broker; false with `error` when either
    // cannot be done, or another gateway with this id is online.
    bool Start(std::string& error);
    // Follows the card server, the broker and the queues until Stop; returns the exit status.
    int Run();
    // From any thread; Run then says goodbye (cards and gateway offline) and returns.
    void Stop(int status = 0);

    const GatewayMetrics& metrics() const { return metrics_; }
    // Cards held, commands waiting, the longest queue, whether the broker is there.
    nlohmann::json Status() const;
    // For /metrics and /health.
    std::string MetricsText() const;
    Health CheckHealth() const;

private:
    struct LedgerEntry {
        std::string client;
        std::string id;
        std::uint64_t fingerprint = 0;
        bool done = false;
        std::string name;
        int result = 0;
    };
    struct Held {
        int netMode = 3;
        long long sinceMs = 0;
        std::deque<LedgerEntry> ledger;  // newest last
    };
    struct Claim {
        bool online = false;
        long long sinceMs = 0;
        long long started = 0;
        long long seq = 0;
    };
    struct GatewaySeen {
        bool online = false;
        std::string instance;
        long long started = 0;
        long long seq = 0;
    };

    void OnConnect();
    void OnMessage(const std::string& topic, const std::string& payload, const MessageProperties& props);
    void OnCommand(const std::string& ip, const std::string& payload, const MessageProperties& props);
    void OnCardClaim(const std::string& ip, const std::string& gateway, const std::string& payload);
    void OnLedger(const std::string& ip, const std::string& gateway, const std::string& payload);
    void OnGatewayPresence(const std::string& gateway, const std::string& payload);

    void Execute(const std::string& ip, QueuedCommand& command);
    void NotCarriedOut(const std::string& ip, QueuedCommand& command, const char* name);
    void Answer(const std::string& ip, const ReplyRoute& reply, const Result& result,
                std::chrono::steady_clock::time_point received);
    bool WriteLedger(const std::string& ip, bool wait);

    void FollowCardServer();  // the follower thread
    void FollowServerCards();
    void Take(const std::string& ip, int netMode);
    // How a card is given up: it went away, the broker did (the server is closed), or
    // another gateway holds a newer connection (ours is closed).
    enum class Parting { Gone, BrokerLost, TakenOver };
    void Release(const std::string& ip, const std::string& why, Parting parting);
    void WatchBroker();
    void WatchDescriptors();
    void OpenPendingCards();
    void PublishInfo();

    std::string CardPresence(const std::string& ip, bool online, long long sinceMs);
    std::string GatewayPresence(bool online);
    ResultHeader HeaderFor(const std::string& ip, const CommandMessage& m) const;
    void Log(LogLevel level, const std::string& line) const { log_.Write(level, line); }

    const GatewayConfig config_;
    const Topics topics_;
    const GatewayLog log_;
    const std::string instance_;
    const long long started_;
    std::atomic<long long> seq_{0};
    BrokerLink link_;
    // Ledgers and results go out through connections of their own, each card always
    // through the same one (its ledger stays in order): one connection's network thread
    // would otherwise be every command's bottleneck.
    std::vector<std::unique_ptr<BrokerLink>> writers_;
    BrokerLink& WriterFor(const std::string& ip);
    CommandJournal journal_;
    const FileSandbox files_;
    GatewayMetrics metrics_;
    std::unique_ptr<CardQueues> queues_;

    mutable std::mutex lock_;  // everything below up to stopLock_
    std::map<std::string, Held> held_;
    std::map<std::string, std::map<std::string, Claim>> claims_;  // card -> gateway -> its last claim
    std::map<std::string, GatewaySeen> gateways_;
    std::map<std::string, std::chrono::steady_clock::time_point> learning_;  // cards awaiting our ledger fence
    bool serverOpen_ = false;
    bool lettingGoForBroker_ = false;
    bool descriptorsExhausted_ = false;
    std::chrono::steady_clock::time_point lastProbe_;
    std::chrono::steady_clock::time_point lastInfo_;

    // The library's image group is collected in one buffer for the process, and a program
    // in one page list: one images command at a time, one program command at a time (an
    // images and a program command may run together).
    std::mutex imagesLock_;
    std::mutex programLock_;

    // The card server's list is read and acted on under it, and a card taken over is
    // dropped under it, so a list read before the drop cannot take the card back.
    std::mutex followLock_;
    std::thread follower_;
    std::atomic<bool> following_{false};

    std::mutex stopLock_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    int exitStatus_ = 0;
    std::atomic<bool> closing_{false};  // saying goodbye: commands are answered "shutting-down"
};

}  // namespace tavexgw
