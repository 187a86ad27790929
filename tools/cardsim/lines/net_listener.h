// SPDX-License-Identifier: Apache-2.0
// The card on the network: UDP port 8800 and TCP port 8900 of its address. Over TCP
// the card speaks first on each new connection, then answers each frame.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "cardsim/card.h"
#include "cardsim/event_log.h"
#include "cardsim/lines/event_loop.h"
#include "cardsim/lines/stream_channel.h"
#include "cardsim/options.h"

namespace cardsim {

class NetListener {
public:
    NetListener(EventLoop& loop, Card& card, EventLog& log, const Options& options);
    ~NetListener();
    NetListener(const NetListener&) = delete;
    NetListener& operator=(const NetListener&) = delete;

    // Binds both ports; on failure says why and with which exit code.
    bool Start(std::string& error, int& exitCode);

private:
    void OnDatagram();
    void OnAccept();
    void OnConnection(int fd, short revents);
    void CloseConnection(int fd, const char* why);

    EventLoop& loop_;
    Card& card_;
    EventLog& log_;
    const Options& options_;
    int udp_ = -1;
    int listener_ = -1;
    std::map<std::string, std::unique_ptr<StreamChannel>> udpPeers_;
    std::map<int, std::unique_ptr<StreamChannel>> connections_;
};

}  // namespace cardsim
