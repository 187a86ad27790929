// SPDX-License-Identifier: Apache-2.0
// One conversation with one sender: a TCP connection, the serial line, or the UDP
// datagrams of one address and port. Received bytes go through a frame splitter to the
// card; the card's replies go back, delayed or in pieces as the policy says. A partial
// frame that stays unfinished for the idle time is reported as truncated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cardsim/card.h"
#include "cardsim/card_model.h"
#include "cardsim/lines/event_loop.h"
#include "cardsim/lines/link_faults.h"

namespace cardsim {

class StreamChannel {
public:
    using Writer = std::function<bool(const std::uint8_t*, std::size_t)>;
    // Sees every item first; returns true when it consumed it (the card-initiated line
    // reads the server's greeting this way).
    using Interceptor = std::function<bool(const SplitItem&)>;

    StreamChannel(EventLoop& loop, Card& card, Origin origin, int idleMs, Writer writer);
    ~StreamChannel();
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    void SetInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

    void OnBytes(const std::uint8_t* data, std::size_t count);
    // A datagram: frames longer than 1408 bytes come as 1408-byte datagrams back to back,
    // so a pending partial frame continues only after a full-size datagram.
    void OnDatagram(const std::uint8_t* data, std::size_t count);
    // End of the stream: whatever is pending is truncated.
    void OnClosed();

    void Send(const std::vector<ReplyChunk>& chunks);
    const Origin& origin() const { return origin_; }

private:
    void Feed(const std::uint8_t* data, std::size_t count);
    void Handle(std::vector<SplitItem>& items);
    void HandleItem(const SplitItem& item);
    void ReceiveDatagram(const std::uint8_t* data, std::size_t count);
    void SendNow(const std::vector<ReplyChunk>& chunks);
    void ArmIdle();

    EventLoop& loop_;
    Card& card_;
    Origin origin_;
    int idleMs_;
    Writer writer_;
    Interceptor interceptor_;
    FrameSplitter splitter_;
    EventLoop::TimerId idleTimer_ = 0;
    std::size_t lastDatagram_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Set when the link misbehaves on purpose (--drop, --delay, ...).
    std::unique_ptr<LinkGate> inbound_;
    std::unique_ptr<LinkGate> outbound_;
};

inline constexpr std::size_t kMaxDatagram = 1408;

}  // namespace cardsim
