// SPDX-License-Identifier: Apache-2.0
#include "gateway.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "command_run.h"
#include "server_cards.h"
#include "tavex.h"

namespace tavexgw {
namespace {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A short name for each result, next to the number.
const char* ResultName(int status) {
    switch (status) {
    case TAVEX_RESULT_CONFIRMED: return "confirmed";
    case TAVEX_RESULT_FAILED: return "failed";
    case TAVEX_RESULT_NO_REPLY: return "no-reply";
    case TAVEX_RESULT_REFUSED: return "refused";
    case TAVEX_RESULT_REFUSED_STATUS3: return "refused-status3";
    case tavexcli::kExitUsage: return "bad-arguments";
    case tavexcli::kExitDataError: return "bad-file";
    case tavexcli::kExitNoInput: return "unreadable-file";
    default: return "internal-error";
    }
}

// Commands whose library calls collect into process-wide builders before sending.
bool Collects(const std::string& command) { return command == "images" || command == "program"; }

// How often the card server's list is compared with the cards held. Cards come and go
// on their own schedule and the library has no notice for it.
constexpr auto kFollowInterval = std::chrono::milliseconds(100);

}  // namespace

Gateway::Gateway(const GatewayConfig& config)
    : config_(config), topics_{config.broker.topicPrefix}, started_(UtcNow()), link_(config.broker) {}

Gateway::~Gateway() {
    pool_.reset();
    if (config_.serverPort != 0) CloseServer();
}

void Gateway::Log(const std::string& line) const {
    std::fprintf(stderr, "tavex-gateway %s: %s\n", config_.id.c_str(), line.c_str());
}

std::string Gateway::CardPresence(const std::string& ip, bool online, const std::string& since) const {
    nlohmann::json p = {{"gateway", config_.id}, {"card", ip}, {"online", online}, {"since", since}};
    return p.dump();
}

std::string Gateway::GatewayPresence(bool online) const {
    nlohmann::json p = {{"gateway", config_.id}, {"online", online}};
    if (online) p["since"] = started_;
    return p.dump();
}

bool Gateway::Start(std::string& error) {
    if (config_.timeoutMs > 0) {
        SetTimeOut(config_.timeoutMs, config_.timeoutMs);
    }
    if (config_.retries >= 0) SetReSendTimes(config_.retries);
    if (config_.serverPort != 0 && OpenServer(config_.serverPort) != 0) {
        error = "cannot open the card server on port " + std::to_string(config_.serverPort) +
                " (another program listens there?)";
        return false;
    }
    pool_ = std::make_unique<WorkerPool>(config_.workers);
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& c : config_.cards) held_[c.ip] = Held{c.netMode, started_};
    }
    link_.SetWill(topics_.GatewayOnline(config_.id), GatewayPresence(false));
    link_.SetHandlers([this] { OnConnect(); },
                      [this](const std::string& topic, const std::string& payload) { OnMessage(topic, payload); });
    return link_.Connect(10000, error);
}

// On every (re)connection the broker may have lost what we told it: say it all again.
void Gateway::OnConnect() {
    Log("connected to the broker " + config_.broker.url);
    link_.Publish(topics_.GatewayOnline(config_.id), GatewayPresence(true), true);
    link_.Subscribe(topics_.EveryGatewayOnline());
    link_.Subscribe(topics_.EveryCardOnline());
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [ip, held] : held_) {
        link_.Subscribe(topics_.CardCommand(ip));
        link_.Publish(topics_.CardOnline(ip), CardPresence(ip, true, held.since), true);
    }
}

void Gateway::OnMessage(const std::string& topic, const std::string& payload) {
    try {
        Dispatch(topic, payload);
    } catch (const std::exception& e) {
        Log("message on " + topic + " not handled: " + e.what());
    }
}

void Gateway::Dispatch(const std::string& topic, const std::string& payload) {
    if (const std::string ip = topics_.NameIn(topic, "cards", "command"); !ip.empty()) {
        OnCommand(ip, payload);
    } else if (const std::string card = topics_.NameIn(topic, "cards", "online"); !card.empty()) {
        OnCardPresence(card, payload);
    } else if (const std::string gateway = topics_.NameIn(topic, "gateways", "online"); !gateway.empty()) {
        OnGatewayPresence(gateway, payload);
    }
}

void Gateway::OnCardPresence(const std::string& ip, const std::string& payload) {
    const nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
    if (!p.is_object() || !p.value("gateway", nlohmann::json()).is_string()) return;
    Presence seen{p["gateway"].get<std::string>(), p.value("online", false)};
    std::lock_guard<std::mutex> hold(lock_);
    presence_[ip] = seen;
    const auto held = held_.find(ip);
    if (held != held_.end() && !seen.online) {
        // Someone marked a card offline that we hold (a gateway it left was seen gone).
        link_.Publish(topics_.CardOnline(ip), CardPresence(ip, true, held->second.since), true);
    } else if (held == held_.end() && seen.online && seen.gateway == config_.id) {
        // Left over from an earlier run of ours, or told while the broker was away.
        link_.Publish(topics_.CardOnline(ip), CardPresence(ip, false, UtcNow()), true);
    }
}

// A gateway that went away without a goodbye (its will) cannot say its cards are gone;
// the gateways still here say it for it.
void Gateway::OnGatewayPresence(const std::string& gateway, const std::string& payload) {
    const nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
    if (gateway == config_.id || !p.is_object() || p.value("online", true)) return;
    const std::string now = UtcNow();
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [ip, seen] : presence_) {
        if (seen.gateway != gateway || !seen.online || held_.count(ip) != 0) continue;
        seen.online = false;
        nlohmann::json flip = {{"gateway", gateway}, {"card", ip}, {"online", false}, {"since", now}};
        link_.Publish(topics_.CardOnline(ip), flip.dump(), true);
        Log("card " + ip + " offline: its gateway " + gateway + " is gone");
    }
}

void Gateway::OnCommand(const std::string& ip, const std::string& payload) {
    int netMode = 0;
    if (closing_) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto held = held_.find(ip);
        if (held == held_.end()) return;  // left between the broker's routing and now
        netMode = held->second.netMode;
    }
    CommandMessage message;
    std::string error;
    if (!ReadCommandMessage(payload, message, error)) {
        nlohmann::json r = {{"card", ip}, {"gateway", config_.id}, {"result", tavexcli::kExitUsage},
                            {"name", ResultName(tavexcli::kExitUsage)}, {"message", error}, {"ms", 0}};
        r["id"] = message.id.empty() ? nlohmann::json() : nlohmann::json(message.id);
        Answer(ip, r.dump());
        return;
    }
    std::string earlier;
    switch (journal_.Begin(ip, message.id, earlier)) {
    case CommandJournal::Seen::Running:
        return;  // its result is on the way
    case CommandJournal::Seen::Done: {
        nlohmann::json again = nlohmann::json::parse(earlier);
        again["repeated"] = true;
        Answer(ip, again.dump());
        return;
    }
    case CommandJournal::Seen::New:
        break;
    }
    pool_->Post([this, ip, netMode, message] { Execute(ip, netMode, message); });
}

void Gateway::Execute(const std::string& ip, int netMode, const CommandMessage& message) {
    tavexcli::Line line;
    line.ip = ip;
    line.netMode = netMode;
    line.kind = netMode == 3 ? tavexcli::LineKind::Server
                             : netMode == 2 ? tavexcli::LineKind::Tcp : tavexcli::LineKind::Udp;
    line.serverPort = config_.serverPort;
    const auto start = std::chrono::steady_clock::now();
    tavexcli::Outcome outcome;
    if (Collects(message.command)) {
        std::lock_guard<std::mutex> hold(collectingLock_);
        outcome = tavexcli::RunSubcommand(message.command, message.words, line);
    } else {
        outcome = tavexcli::RunSubcommand(message.command, message.words, line);
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    nlohmann::json r = nlohmann::json::parse(tavexcli::OutcomeJson(outcome));
    r["id"] = message.id;
    r["card"] = ip;
    r["gateway"] = config_.id;
    r["name"] = ResultName(outcome.status);
    r["ms"] = static_cast<double>(static_cast<long long>(ms * 1000.0)) / 1000.0;
    const std::string text = r.dump();
    journal_.Finish(ip, message.id, text);
    Answer(ip, text);
}

void Gateway::Answer(const std::string& ip, const std::string& result) {
    link_.Publish(topics_.CardResult(ip), result, false);
}

void Gateway::Take(const std::string& ip, int netMode) {
    const std::string since = UtcNow();
    {
        std::lock_guard<std::mutex> hold(lock_);
        held_[ip] = Held{netMode, since};
        presence_[ip] = Presence{config_.id, true};
    }
    // Subscribed first, so that no command sent after the presence is missed.
    link_.Subscribe(topics_.CardCommand(ip));
    link_.Publish(topics_.CardOnline(ip), CardPresence(ip, true, since), true);
    Log("card " + ip + " connected");
}

void Gateway::Release(const std::string& ip) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        held_.erase(ip);
        presence_[ip] = Presence{config_.id, false};
    }
    link_.Unsubscribe(topics_.CardCommand(ip));
    link_.Publish(topics_.CardOnline(ip), CardPresence(ip, false, UtcNow()), true);
    Log("card " + ip + " disconnected");
}

void Gateway::FollowServerCards() {
    const std::set<std::string> now = ServerCards();
    std::vector<std::string> arrived;
    std::vector<std::string> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& ip : now) {
            const auto it = held_.find(ip);
            if (it == held_.end() || it->second.netMode != 3) arrived.push_back(ip);
        }
        for (const auto& [ip, held] : held_) {
            if (held.netMode == 3 && now.count(ip) == 0) left.push_back(ip);
        }
    }
    for (const auto& ip : arrived) Take(ip, 3);
    for (const auto& ip : left) {
        // A card also named with --card falls back to its own line.
        bool direct = false;
        for (const auto& c : config_.cards) {
            if (c.ip != ip) continue;
            direct = true;
            std::lock_guard<std::mutex> hold(lock_);
            held_[ip].netMode = c.netMode;
        }
        if (!direct) Release(ip);
    }
}

void Gateway::Run() {
    std::unique_lock<std::mutex> hold(stopLock_);
    while (!stopping_) {
        hold.unlock();
        if (config_.serverPort != 0) FollowServerCards();
        hold.lock();
        stopChanged_.wait_for(hold, kFollowInterval, [this] { return stopping_; });
    }
    hold.unlock();
    // Goodbye: the commands in hand are finished and answered, then everyone is told.
    closing_ = true;
    pool_->Drain();
    std::vector<std::string> cards;
    {
        // Let go first, so that our own goodbye coming back is not taken for someone
        // else's mistake and answered with "online" again.
        std::lock_guard<std::mutex> held(lock_);
        for (const auto& [ip, h] : held_) cards.push_back(ip);
        held_.clear();
    }
    const std::string now = UtcNow();
    for (const auto& ip : cards) link_.Publish(topics_.CardOnline(ip), CardPresence(ip, false, now), true);
    link_.Publish(topics_.GatewayOnline(config_.id), GatewayPresence(false), true);
    link_.Disconnect();
}

void Gateway::Stop() {
    std::lock_guard<std::mutex> hold(stopLock_);
    stopping_ = true;
    stopChanged_.notify_all();
}

}  // namespace tavexgw
