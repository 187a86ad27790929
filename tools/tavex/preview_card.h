// SPDX-License-Identifier: Apache-2.0
// The card a preview sends to: it listens where a card would (UDP port 8800 of a loopback
// address, or a pseudo-terminal for the serial commands), takes every frame into a card
// display as the virtual card takes it, and accepts it as a card does, so that the
// library sends a command's frames whole (a program's templates after its index, each
// multimedia fragment after the one before).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "cardpanel/card_display.h"
#include "framereader/frame_splitter.h"

namespace tavexcli {

class PreviewCard {
public:
    explicit PreviewCard(cardpanel::CardDisplay& display) : display_(display) {}
    ~PreviewCard();
    PreviewCard(const PreviewCard&) = delete;
    PreviewCard& operator=(const PreviewCard&) = delete;

    // Binds address:8800; false with why.
    bool ListenUdp(const std::string& address, std::string& error);
    // Opens a pseudo-terminal; its device path (for --device) in `device`.
    bool OpenSerial(std::string& device, std::string& error);

    // Serves until Stop; the display is the card's alone meanwhile.
    void Start();
    void Stop();

private:
    void Serve();
    void Answer(const cardpanel::ReplyShape& shape);

    cardpanel::CardDisplay& display_;
    framereader::FrameSplitter splitter_;
    int fd_ = -1;     // the UDP socket or the pseudo-terminal's master side
    int slave_ = -1;  // held open, so the line does not hang up between the library's opens
    bool udp_ = false;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    // The peer of the last datagram: the library's socket.
    unsigned char peer_[128] = {};
    unsigned peerLength_ = 0;
};

}  // namespace tavexcli
