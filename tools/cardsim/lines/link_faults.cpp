// SPDX-License-Identifier: Apache-2.0
#include "cardsim/lines/link_faults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "cardsim/event_log.h"
#include "framereader/json.h"

namespace cardsim {
namespace {

// splitmix64's finaliser: every (seed, line, direction, unit, draw) gets its own value,
// so one unit's fate never shifts another's.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Folds the line's name into the seed; going through unsigned char keeps bytes above 127 from
// being sign-extended into the upper bits.
std::uint64_t NameHash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Takes digits with a dot, or the same with a percent sign: "5%" and "0.05" both give 0.05. The
// character check shuts out signs, exponents, "inf" and "nan", which strtod would read, and the
// end check catches "1.2.3". A false result may still have changed out.
bool ParseProbability(const std::string& text, double& out) {
    if (text.empty()) return false;
    const bool percent = text.back() == '%';
    const std::string number = percent ? text.substr(0, text.size() - 1) : text;
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value)) return false;
    out = percent ? value / 100 : value;
    return out >= 0 && out <= 1;
}

// Six digits at most, so atoi cannot overflow; 999999 is the largest value.
bool ParseMs(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = std::atoi(text.c_str());
    return true;
}

std::map<std::string, std::unique_ptr<LinkFaults>>& Installed() {
    static std::map<std::string, std::unique_ptr<LinkFaults>> lines;
    return lines;
}

}  // namespace

bool IsLinkFaultOption(const std::string& option) {
    return option == "--drop" || option == "--delay" || option == "--duplicate" || option == "--reorder" ||
           option == "--corrupt" || option == "--seed";
}

bool ParseLinkFaultOption(const std::string& option, const std::string& value, LinkFaultSettings& s,
                          std::string& error) {
    bool ok = false;
    if (option == "--drop") {
        ok = ParseProbability(value, s.drop);
    } else if (option == "--duplicate") {
        ok = ParseProbability(value, s.duplicate);
    } else if (option == "--reorder") {
        ok = ParseProbability(value, s.reorder);
    } else if (option == "--corrupt") {
        ok = ParseProbability(value, s.corrupt);
    } else if (option == "--delay") {
        // Without a colon substr takes the whole value and the jitter stays 0. "200:50" gives 200
        // and 50; "200:" fails because ParseMs refuses an empty string.
        const std::size_t colon = value.find(':');
        ok = ParseMs(value.substr(0, colon), s.delayMs);
        s.jitterMs = 0;
        if (ok && colon != std::string::npos) ok = ParseMs(value.substr(colon + 1), s.jitterMs);
    } else if (option == "--seed") {
        char* end = nullptr;
        s.seed = std::strtoull(value.c_str(), &end, 10);
        // strtoull would read "-1" and wrap it to a huge number, hence the look at the first
        // character.
        ok = !value.empty() && value[0] != '-' && end == value.c_str() + value.size();
    }
    if (!ok) {
        error = option + " " + value +
                (option == "--delay"  ? " is not MS or MS:JITTER (milliseconds, 0 to 999999)"
                 : option == "--seed" ? " is not a whole number"
                                      : " is not a probability (0 to 1, or 0% to 100%)");
    }
    return ok;
}

LinkFaults::LinkFaults(const LinkFaultSettings& settings, std::string line, EventLog& log)
    : settings_(settings), line_(std::move(line)), log_(log) {}

// The peer goes only into the log. Channels of one line share the counter, so the order in which
// their units arrive settles which of them gets which fate.
UnitFate LinkFaults::Next(LinkDirection direction, const std::string& peer) {
    const int way = direction == LinkDirection::In ? 0 : 1;
    const std::uint64_t unit = count_[way]++;
    // draw keeps 53 bits and scales them to at least 0 and below 1, so probability 0 never strikes
    // and 1 always does. A unit owns eight values, k = 0 to 7; a ninth draw would reuse the next
    // unit's first unless the factor 8 grows too.
    const std::uint64_t base = Mix(settings_.seed ^ Mix(NameHash(line_) + static_cast<std::uint64_t>(way)));
    // Every unit makes the same draws, whatever they decide.
    const auto draw = [&](std::uint64_t k) { return static_cast<double>(Mix(base + unit * 8 + k) >> 11) * 0x1.0p-53; };
    // Shifts the delay by up to jitterMs either way: 100 ms with jitter 50 and u = 0.25 gives 75.
    // A negative sum becomes 0.
    const auto delay = [&](double u) {
        const double jitter = (2 * u - 1) * settings_.jitterMs;
        return std::max(0, static_cast<int>(std::lround(settings_.delayMs + jitter)));
    };
    UnitFate fate;
    fate.drop = draw(0) < settings_.drop;
    fate.duplicate = draw(1) < settings_.duplicate;
    fate.holdBack = draw(2) < settings_.reorder;
    fate.corrupt = draw(3) < settings_.corrupt;
    fate.delayMs = delay(draw(4));
    fate.copyDelayMs = delay(draw(5));
    fate.corruptPlace = draw(6);
    fate.corruptBit = static_cast<int>(draw(7) * 8);

    if (fate.drop || fate.duplicate || fate.holdBack || fate.corrupt) {
        Json faults = Json::array();
        std::string names;
        for (const auto& [on, name] : {std::pair{fate.drop, "drop"}, std::pair{fate.duplicate, "duplicate"},
                                       std::pair{fate.holdBack, "reorder"}, std::pair{fate.corrupt, "corrupt"}}) {
            if (!on) continue;
            faults.push_back(name);
            names += names.empty() ? name : std::string(",") + name;
        }
        Json event = Json::object();
        event["event"] = "link";
        event["channel"] = line_;
        event["peer"] = peer;
        event["direction"] = way == 0 ? "in" : "out";
        event["unit"] = static_cast<unsigned long>(unit);
        event["faults"] = std::move(faults);
        if (!fate.drop) event["delay_ms"] = fate.delayMs;
        log_.Write(event, line_ + " " + peer + ": link " + (way == 0 ? "in" : "out") + " unit " + std::to_string(unit) +
                              ": " + names);
    }
    return fate;
}

// Call this before building gates: a LinkGate keeps a reference to a LinkFaults that the clear()
// here destroys. A seed alone installs nothing, since Any() does not look at it.
void InstallLinkFaults(const LinkFaultSettings& settings, EventLog& log) {
    Installed().clear();
    if (!settings.Any()) return;
    for (const char* line : {"udp", "tcp", "serial", "server"}) {
        Installed()[line] = std::make_unique<LinkFaults>(settings, line, log);
    }
}

LinkFaults* LinkFaultsFor(const std::string& line) {
    const auto found = Installed().find(line);
    return found == Installed().end() ? nullptr : found->second.get();
}

LinkGate::LinkGate(EventLoop& loop, LinkFaults& faults, LinkDirection direction, std::string peer, bool keepOrder)
    : loop_(loop), faults_(faults), direction_(direction), peer_(std::move(peer)), keepOrder_(keepOrder) {}

// Timers set by Schedule are not cancelled; when they fire they find the alive flag false or gone
// and return before touching the gate.
LinkGate::~LinkGate() {
    *alive_ = false;
    if (heldTimer_) loop_.Cancel(heldTimer_);
}

void LinkGate::Pass(Bytes unit, Deliver deliver) {
    const UnitFate fate = faults_.Next(direction_, peer_);
    if (fate.drop) return;
    if (fate.corrupt && !unit.empty()) {
        // For 10 bytes and corruptPlace 0.37 this is byte 3; min keeps the index inside the unit
        // should the product round up to its size.
        const std::size_t at = std::min(unit.size() - 1, static_cast<std::size_t>(fate.corruptPlace * unit.size()));
        unit[at] ^= static_cast<std::uint8_t>(1u << fate.corruptBit);
    }
    auto bytes = std::make_shared<const Bytes>(std::move(unit));
    std::function<void()> action = [deliver = std::move(deliver), bytes] { deliver(*bytes); };
    // A held unit does not use delayMs: it waits for the next delivery or for kReorderHoldMs,
    // whichever comes first.
    if (fate.holdBack) {
        Hold(action);
    } else {
        Schedule(fate.delayMs, action);
    }
    if (fate.duplicate) Schedule(fate.copyDelayMs, action);
}

void LinkGate::Schedule(int delayMs, std::function<void()> action) {
    const std::int64_t now = EventLoop::NowMs();
    std::int64_t due = now + delayMs;
    // If one unit is due at 1120 and the next works out at 1040, the second is moved to 1120 too,
    // so jitter cannot put it ahead.
    if (keepOrder_) due = std::max(due, lastDue_);
    lastDue_ = std::max(lastDue_, due);
    // Straight through only when nothing scheduled earlier is still on its way.
    if (due <= now && (pending_ == 0 || !keepOrder_)) {
        Run(action);
        return;
    }
    // Counts timers that have not fired yet. One that is overdue but not yet served still makes a
    // later ordered unit queue instead of running at once.
    ++pending_;
    std::weak_ptr<bool> alive = alive_;
    loop_.After(static_cast<int>(due - now), [this, alive, action = std::move(action)] {
        const auto still = alive.lock();
        if (!still || !*still) return;
        // Must come before Run, whose delivery may destroy the gate.
        --pending_;
        Run(action);
    });
}

// Each delivery made here lets a held unit follow it: with unit 1 held, unit 2 arrives first and
// unit 1 right after. A dropped unit does not get this far and releases nothing.
void LinkGate::Run(const std::function<void()>& action) {
    std::weak_ptr<bool> alive = alive_;
    action();
    // Delivering may have ended the channel, and this gate with it.
    const auto still = alive.lock();
    if (still && *still) ReleaseHeld();
}

void LinkGate::Hold(std::function<void()> action) {
    // One unit is held at a time: an earlier one goes now, overtaken by nothing.
    ReleaseHeld();
    held_ = std::move(action);
    std::weak_ptr<bool> alive = alive_;
    heldTimer_ = loop_.After(kReorderHoldMs, [this, alive] {
        const auto still = alive.lock();
        if (!still || !*still) return;
        // This timer is already firing, so its id is cleared to keep ReleaseHeld from cancelling
        // it.
        heldTimer_ = 0;
        ReleaseHeld();
    });
}

void LinkGate::ReleaseHeld() {
    if (!held_) return;
    if (heldTimer_) loop_.Cancel(heldTimer_);
    heldTimer_ = 0;
    // The gate's state is settled before the call, because delivering may come back into the gate
    // or end it. The explicit null is needed: a moved-from std::function need not be empty.
    const std::function<void()> action = std::move(held_);
    held_ = nullptr;
    action();
}

}  // namespace cardsim
