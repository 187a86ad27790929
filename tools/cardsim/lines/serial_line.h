// SPDX-License-Identifier: Apache-2.0
// The card on a serial line: a pseudo-terminal whose other end the library opens
// (MapComPort(n, path)). The card keeps its own handle on that end so the line stays
// up while the library closes and reopens the port.
#pragma once

#include <memory>
#include <string>

#include "cardsim/card.h"
#include "cardsim/event_log.h"
#include "cardsim/lines/event_loop.h"
#include "cardsim/lines/stream_channel.h"
#include "cardsim/options.h"

namespace cardsim {

class SerialLine {
public:
    SerialLine(EventLoop& loop, Card& card, EventLog& log, const Options& options);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool Start(std::string& error, int& exitCode);
    const std::string& path() const { return path_; }

private:
    void OnReadable(short revents);

    EventLoop& loop_;
    Card& card_;
    EventLog& log_;
    const Options& options_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    bool linked_ = false;
    std::unique_ptr<StreamChannel> channel_;
};

}  // namespace cardsim
