// SPDX-License-Identifier: Apache-2.0
#include "support/dial_in_fleet.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace tavex::test {

DialInFleet::DialInFleet(int size, std::uint32_t first, Counts& counts)
    : first_(first), counts_(counts), cards_(static_cast<std::size_t>(size)) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
}

DialInFleet::~DialInFleet() {
    cards_.clear();
    if (epoll_ >= 0) close(epoll_);
}

std::uint32_t DialInFleet::CardAddress(std::uint32_t first, int i) {
    return first + 256u * static_cast<std::uint32_t>(i / 250) + static_cast<std::uint32_t>(i % 250);
}

void DialInFleet::Dial(int first, int last, std::uint32_t server, std::uint16_t port) {
    server_ = server;
    port_ = port;
    for (int i = first; i < last; ++i) DialOne(i);
}

void DialInFleet::HangUp(int first, int last) {
    for (int i = first; i < last; ++i) cards_[static_cast<std::size_t>(i)].Close();
}

void DialInFleet::Redial() {
    for (int i = 0; i < size(); ++i) {
        if (!cards_[static_cast<std::size_t>(i)].open()) DialOne(i);
    }
}

void DialInFleet::DialOne(int i) {
    CardConnection& card = cards_[static_cast<std::size_t>(i)];
    const std::uint32_t from = CardAddress(first_, i);
    // Many handshakes at once: none is waited for here.
    const Dialled dialled = card.Dial(from, server_ != 0 ? server_ : from, port_, 0);
    if (dialled != Dialled::Connected && dialled != Dialled::UnderWay) {
        card.Close();
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u32 = static_cast<std::uint32_t>(i);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, card.fd(), &event);
}

bool DialInFleet::Serve(int timeoutMs) {
    epoll_event events[512];
    const int count = epoll_wait(epoll_, events, 512, timeoutMs);
    std::uint8_t buffer[4096];
    for (int e = 0; e < count; ++e) {
        CardConnection& card = cards_[events[e].data.u32];
        if (!card.open()) continue;
        std::size_t got = 0;
        const Received received = card.Receive(buffer, sizeof buffer, got, 0);
        if (received == Received::TimedOut) continue;
        if (received != Received::Data) {
            card.Close();  // ended or refused; closing takes it off the epoll set
            continue;
        }
        if (!card.greeted()) {
            if (!card.TakeGreeting(got)) continue;
            ++counts_.greeted;
        } else {
            ++counts_.answered;
        }
        card.Send(AcceptedAnswer(), 100);
    }
    return count > 0;
}

}  // namespace tavex::test
