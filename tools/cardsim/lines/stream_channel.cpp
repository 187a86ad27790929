// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/stream_channel.h"

#include <algorithm>

#include "cardsim/packet_capture.h"

namespace cardsim {

// Splits received bytes into frames for the card and carries the card's replies back through the
// writer. Bytes go through Feed and the splitter to Handle and HandleItem, where an interceptor
// may take an item before the card sees it. When faults are set for the channel, input and replies
// pass through a LinkGate: datagrams before splitting, stream items after it. Delayed replies and
// the idle timer run later from the event loop, so both must cope with the channel having gone.
StreamChannel::StreamChannel(EventLoop& loop, Card& card, Origin origin, int idleMs, Writer writer)
    : loop_(loop), card_(card), origin_(std::move(origin)), idleMs_(idleMs), writer_(std::move(writer)) {
    if (PacketCapture* capture = ActiveCapture()) {
        // The capture pointer is taken once here, so the capture has to be active before the
        // channel is built and must outlive this writer and its copies.
        writer_ = [capture, origin = origin_, inner = std::move(writer_)](const std::uint8_t* data, std::size_t count) {
            capture->Sent(origin, data, count);
            return inner(data, count);
        };
    }
    if (LinkFaults* faults = LinkFaultsFor(origin_.channel)) {
        // Datagrams may overtake each other on the way; a stream's units may not.
        const bool stream = origin_.channel != "udp";
        inbound_ = std::make_unique<LinkGate>(loop_, *faults, LinkDirection::In, origin_.peer, stream);
        outbound_ = std::make_unique<LinkGate>(loop_, *faults, LinkDirection::Out, origin_.peer, stream);
    }
}

StreamChannel::~StreamChannel() {
    *alive_ = false;
    if (idleTimer_) loop_.Cancel(idleTimer_);
}

void StreamChannel::OnBytes(const std::uint8_t* data, std::size_t count) {
    // Behind a misbehaving link the capture holds each frame as the link delivers it.
    if (PacketCapture* capture = ActiveCapture(); capture && !inbound_) capture->Received(origin_, data, count);
    Feed(data, count);
}

void StreamChannel::Feed(const std::uint8_t* data, std::size_t count) {
    std::vector<SplitItem> items;
    splitter_.Feed(data, count, items);
    Handle(items);
    // Arming after the split restarts the idle time with each arrival, so it counts from the
    // latest bytes.
    ArmIdle();
}

void StreamChannel::OnDatagram(const std::uint8_t* data, std::size_t count) {
    if (inbound_) {
        inbound_->Pass({data, data + count}, [this](const LinkGate::Bytes& b) { ReceiveDatagram(b.data(), b.size()); });
        return;
    }
    ReceiveDatagram(data, count);
}

void StreamChannel::ReceiveDatagram(const std::uint8_t* data, std::size_t count) {
    // A 2000-byte frame comes as 1408 and 592 bytes: the second call still finds 1408 in
    // lastDatagram_ and continues the frame. Anything pending after the 592 is flushed when the
    // next datagram arrives.
    if (splitter_.Pending() > 0 && lastDatagram_ != kMaxDatagram) {
        std::vector<SplitItem> items;
        splitter_.Flush(items);
        Handle(items);
    }
    lastDatagram_ = count;
    if (PacketCapture* capture = ActiveCapture()) capture->Received(origin_, data, count);
    Feed(data, count);
}

void StreamChannel::OnClosed() {
    std::vector<SplitItem> items;
    splitter_.Flush(items);
    Handle(items);
    if (idleTimer_) loop_.Cancel(idleTimer_);
    idleTimer_ = 0;
}

void StreamChannel::Handle(std::vector<SplitItem>& items) {
    for (auto& item : items) {
        // On UDP the datagrams already went through the link.
        if (inbound_ && origin_.channel != "udp") {
            // The gate may deliver later or twice, so the callback owns a copy of the item and
            // puts the delivered bytes into it.
            inbound_->Pass(item.bytes, [this, item](const LinkGate::Bytes& b) mutable {
                if (PacketCapture* capture = ActiveCapture()) capture->Received(origin_, b.data(), b.size());
                item.bytes = b;
                HandleItem(item);
            });
            continue;
        }
        HandleItem(item);
    }
}

void StreamChannel::HandleItem(const SplitItem& item) {
    if (interceptor_ && interceptor_(item)) return;
    Send(card_.Receive(item, origin_));
}

void StreamChannel::Send(const std::vector<ReplyChunk>& chunks) {
    if (!outbound_ || chunks.empty()) return SendNow(chunks);
    // The whole reply is one unit; a damaged bit lands in whichever piece holds it.
    LinkGate::Bytes all;
    for (const auto& chunk : chunks) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    // Cuts the delivered bytes back to the old chunk sizes so that each piece keeps its delay; the
    // gate must return as many bytes as it was given.
    outbound_->Pass(std::move(all), [this, chunks](const LinkGate::Bytes& b) {
        std::vector<ReplyChunk> passed = chunks;
        std::size_t at = 0;
        for (auto& chunk : passed) {
            std::copy(b.begin() + static_cast<std::ptrdiff_t>(at),
                      b.begin() + static_cast<std::ptrdiff_t>(at + chunk.bytes.size()), chunk.bytes.begin());
            at += chunk.bytes.size();
        }
        SendNow(passed);
    });
}

void StreamChannel::SendNow(const std::vector<ReplyChunk>& chunks) {
    int at = 0;
    for (const auto& chunk : chunks) {
        // Delays add up: chunks with 0, 50 and 50 ms are written now, after 50 ms and after 100
        // ms.
        at += chunk.delayMs;
        if (at == 0) {
            writer_(chunk.bytes.data(), chunk.bytes.size());
            continue;
        }
        // The callback holds its own writer and bytes and a weak reference to the flag, so it
        // touches no member of a destroyed channel.
        std::weak_ptr<bool> alive = alive_;
        Writer writer = writer_;
        loop_.After(at, [alive, writer, bytes = chunk.bytes] {
            auto still = alive.lock();
            if (still && *still) writer(bytes.data(), bytes.size());
        });
    }
}

void StreamChannel::ArmIdle() {
    if (idleTimer_) loop_.Cancel(idleTimer_);
    idleTimer_ = 0;
    if (!splitter_.Waiting()) return;
    idleTimer_ = loop_.After(idleMs_, [this] {
        // This timer has fired; clearing its id first keeps later code from cancelling it.
        idleTimer_ = 0;
        std::vector<SplitItem> items;
        splitter_.Flush(items);
        Handle(items);
    });
}

}  // namespace cardsim
