// SPDX-License-Identifier: Apache-2.0
// The card-initiated line: the card connects to a host's card server (from its own
// address, so the server files it under that address), reads the server's greeting
// (command 0x62, "1#" + 16 clock digits + "#050#"), answers it, then serves the
// frames that come over the connection. When the server goes away, or cannot be reached,
// it tries the next of its servers (a card with a backup host), round and round.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cardsim/card.h"
#include "cardsim/event_log.h"
#include "cardsim/lines/event_loop.h"
#include "cardsim/lines/stream_channel.h"
#include "cardsim/options.h"

namespace cardsim {

class CardConnection {
public:
    CardConnection(EventLoop& loop, Card& card, EventLog& log, const Options& options);
    ~CardConnection();
    CardConnection(const CardConnection&) = delete;
    CardConnection& operator=(const CardConnection&) = delete;

    // Checks that the card's address can be used; the connection itself is tried
    // until the server listens.
    bool Start(std::string& error, int& exitCode);

private:
    void TryConnect();
    void OnReadable(short revents);
    void Drop(const char* why);
    bool OnItem(const SplitItem& item);
    const std::string& Server() const { return servers_[current_]; }

    EventLoop& loop_;
    Card& card_;
    EventLog& log_;
    const Options& options_;
    std::vector<std::string> servers_;  // "IP:PORT"
    std::size_t current_ = 0;
    int fd_ = -1;
    bool greeted_ = false;
    bool waitingReported_ = false;
    std::unique_ptr<StreamChannel> channel_;
    EventLoop::TimerId retry_ = 0;
};

}  // namespace cardsim
