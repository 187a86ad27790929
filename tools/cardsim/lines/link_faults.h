// SPDX-License-Identifier: Apache-2.0
// A link that misbehaves on purpose: what the card receives and sends is lost, held up,
// doubled, overtaken or damaged with the probabilities the options give, decided by a
// seeded counter so that the same run gives the same faults. No root, no kernel help.
//
// The unit is what the line really carries: a datagram on UDP; on the stream lines (TCP,
// the card server connection, the serial line) one whole frame the card received or one
// reply it sent, because a stream itself never loses, doubles or reorders bytes, and a
// fault in the middle of a frame would only show as a broken frame. Stream lines keep
// their order under delay and jitter (a unit never overtakes the one before it) except
// for units --reorder holds back on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardsim/lines/event_loop.h"

namespace cardsim {

class EventLog;

struct LinkFaultSettings {
    double drop = 0;       // probability of losing a unit
    double duplicate = 0;  // of sending a unit twice
    double reorder = 0;    // of holding a unit back until the next one has passed
    double corrupt = 0;    // of flipping one bit of a unit
    int delayMs = 0;       // each unit, each way, is held delayMs +- jitterMs
    int jitterMs = 0;
    std::uint64_t seed = 1;

    bool Any() const { return drop > 0 || duplicate > 0 || reorder > 0 || corrupt > 0 || delayMs > 0 || jitterMs > 0; }
};

// The longest a held-back unit waits for the next one to overtake it.
inline constexpr int kReorderHoldMs = 1000;

// --drop, --delay, --duplicate, --reorder, --corrupt, --seed: true when `option` is one.
bool IsLinkFaultOption(const std::string& option);
// false with a message when the value does not fit the option.
bool ParseLinkFaultOption(const std::string& option, const std::string& value, LinkFaultSettings& settings,
                          std::string& error);

enum class LinkDirection { In, Out };

// What happens to one unit.
struct UnitFate {
    bool drop = false;
    bool duplicate = false;
    bool holdBack = false;
    bool corrupt = false;
    int delayMs = 0;
    int copyDelayMs = 0;
    double corruptPlace = 0;  // 0..1, where in the unit the flipped bit lies
    int corruptBit = 0;
};

// The faults of one line ("udp", "tcp", "serial", "server"), shared by its channels; each
// direction counts its own units.
class LinkFaults {
public:
    LinkFaults(const LinkFaultSettings& settings, std::string line, EventLog& log);
    UnitFate Next(LinkDirection direction, const std::string& peer);
    const LinkFaultSettings& settings() const { return settings_; }

private:
    LinkFaultSettings settings_;
    std::string line_;
    EventLog& log_;
    std::uint64_t count_[2] = {0, 0};
};

// Sets up the faults for every line from the options (nothing when none is asked for).
void InstallLinkFaults(const LinkFaultSettings& settings, EventLog& log);
// The faults of a line, or null when the link behaves.
LinkFaults* LinkFaultsFor(const std::string& line);

// One direction of one channel: takes units and delivers them as their fates say.
class LinkGate {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Deliver = std::function<void(const Bytes&)>;

    LinkGate(EventLoop& loop, LinkFaults& faults, LinkDirection direction, std::string peer, bool keepOrder);
    ~LinkGate();
    LinkGate(const LinkGate&) = delete;
    LinkGate& operator=(const LinkGate&) = delete;

    void Pass(Bytes unit, Deliver deliver);

private:
    void Schedule(int delayMs, std::function<void()> action);
    void Run(const std::function<void()>& action);
    void Hold(std::function<void()> action);
    void ReleaseHeld();

    EventLoop& loop_;
    LinkFaults& faults_;
    LinkDirection direction_;
    std::string peer_;
    bool keepOrder_;
    std::int64_t lastDue_ = 0;
    int pending_ = 0;
    std::function<void()> held_;
    EventLoop::TimerId heldTimer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cardsim
