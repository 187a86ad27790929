// SPDX-License-Identifier: Apache-2.0
// Dial-in cards by the thousand, each from a loopback address of its own, served by one
// epoll loop in the thread that calls Serve: each card answers the greeting once it came
// whole and every frame after it at once, as a DialInCard told CardAnswer::AtOnce does.
// A card whose connection ends (refused, or closed by the server) stays down until it
// dials again.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "support/card_connection.h"

namespace tavex::test {

class DialInFleet {
public:
    // What the cards did; may live in memory shared with another process.
    struct Counts {
        std::atomic<int> greeted{0};   // greetings answered
        std::atomic<int> answered{0};  // frames answered
    };

    // Card i dials from first + 256 * (i / 250) + i % 250: 250 cards to a /24, from .1 on
    // when `first` ends in .1.
    DialInFleet(int size, std::uint32_t first, Counts& counts);
    ~DialInFleet();
    DialInFleet(const DialInFleet&) = delete;
    DialInFleet& operator=(const DialInFleet&) = delete;

    static std::uint32_t CardAddress(std::uint32_t first, int i);
    int size() const { return static_cast<int>(cards_.size()); }

    // Cards [first, last) hang up and dial `server`:`port` anew; server 0 stands for each
    // card's own address.
    void Dial(int first, int last, std::uint32_t server, std::uint16_t port);
    void HangUp(int first, int last);
    // Every card that is down dials the server it dialled last.
    void Redial();

    // Handles what came within timeoutMs (-1: waits for it); false when nothing did.
    bool Serve(int timeoutMs);
    // Readable while Serve has something to handle, for a caller that waits on more.
    int descriptor() const { return epoll_; }

private:
    void DialOne(int i);

    std::uint32_t first_;
    Counts& counts_;
    std::vector<CardConnection> cards_;
    std::uint32_t server_ = 0;
    std::uint16_t port_ = 0;
    int epoll_ = -1;
};

}  // namespace tavex::test
