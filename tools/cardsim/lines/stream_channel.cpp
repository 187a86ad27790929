#include "cardsim/lines/stream_channel.h"

#include "cardsim/packet_capture.h"

namespace cardsim {

StreamChannel::StreamChannel(EventLoop& loop, Card& card, Origin origin, int idleMs, Writer writer)
    : loop_(loop), card_(card), origin_(std::move(origin)), idleMs_(idleMs), writer_(std::move(writer)) {
    if (PacketCapture* capture = ActiveCapture()) {
        writer_ = [capture, origin = origin_, inner = std::move(writer_)](const std::uint8_t* data, std::size_t count) {
            capture->Sent(origin, data, count);
            return inner(data, count);
        };
    }
}

StreamChannel::~StreamChannel() {
    *alive_ = false;
    if (idleTimer_) loop_.Cancel(idleTimer_);
}

void StreamChannel::OnBytes(const std::uint8_t* data, std::size_t count) {
    if (PacketCapture* capture = ActiveCapture()) capture->Received(origin_, data, count);
    Feed(data, count);
}

void StreamChannel::Feed(const std::uint8_t* data, std::size_t count) {
    std::vector<SplitItem> items;
    splitter_.Feed(data, count, items);
    Handle(items);
    ArmIdle();
}

void StreamChannel::OnDatagram(const std::uint8_t* data, std::size_t count) {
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
    for (const auto& item : items) {
        if (interceptor_ && interceptor_(item)) continue;
        Send(card_.Receive(item, origin_));
    }
}

void StreamChannel::Send(const std::vector<ReplyChunk>& chunks) {
    int at = 0;
    for (const auto& chunk : chunks) {
        at += chunk.delayMs;
        if (at == 0) {
            writer_(chunk.bytes.data(), chunk.bytes.size());
            continue;
        }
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
        idleTimer_ = 0;
        std::vector<SplitItem> items;
        splitter_.Flush(items);
        Handle(items);
    });
}

}  // namespace cardsim
