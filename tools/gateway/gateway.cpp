// SPDX-License-Identifier: Apache-2.0
#include "gateway.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "command_run.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexgw {
namespace {

using Clock = std::chrono::steady_clock;

// Carries commands that arrive over an MQTT broker to the cards this gateway holds and publishes
// their results. A command passes from OnMessage to OnCommand, where the journal picks out
// repeats, and into its card's queue; Execute later records it in the card's ledger on the broker,
// sends it and answers. Take and Release move cards in and out of held_ as the card server's list,
// other gateways' claims or the broker's silence demand. Start must succeed before Run, whose loop
// drives the timers, and lock_ guards the card maps that the threads share.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string MsText(long long ms) {
    return UtcText(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

std::string RandomInstance() {
    // Two 32-bit draws, each padded to eight hex digits, and the terminator fill the 17 bytes
    // exactly. The fixed width also gives OnGatewayPresence texts it can order when two gateways
    // started in the same millisecond.
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A card's ledger keeps this many of its last commands: enough for a client's retries.
constexpr std::size_t kLedgerEntries = 16;
// How long the next holder waits for the earlier holders' ledgers before it runs a
// command anyway (its own fence message normally comes back within milliseconds).
constexpr auto kLearningWait = std::chrono::seconds(3);
// How long a command waits for the broker to take its ledger entry before it is given up.
constexpr auto kLedgerWait = std::chrono::seconds(2);
// Silence from the broker after which the gateway asks it for a word.
constexpr auto kProbeAfter = std::chrono::seconds(1);
// How often the gateway looks at its timers: expiries, the broker's silence, ledgers
// awaited. The card server's list is followed by a thread of its own, woken by changes.
constexpr auto kTick = std::chrono::milliseconds(100);
// The follower's longest wait, so that it notices a stop without a change.
constexpr int kFollowWaitMs = 1000;
constexpr auto kInfoInterval = std::chrono::seconds(10);
// Connections for ledgers and results, beside the one for commands and presence.
constexpr int kWriterLinks = 4;

}  // namespace

// instance_ and started_ are fixed here for the whole run. Other gateways, and this one when its
// own messages come back to it, tell one run from another by them.
Gateway::Gateway(const GatewayConfig& config)
    : config_(config),
      topics_(config.broker.MakeTopics()),
      log_(config.id, config.logLevel),
      instance_(RandomInstance()),
      started_(NowMs()),
      link_(config.broker),
      files_(config.filesDir) {}

Gateway::~Gateway() {
    // The flag goes first so that the follower leaves its loop. CloseServer stands between Stop
    // and Join because a worker may be inside a send that waits for its card, and closing the
    // server cuts that short. queues_ is null when Start was not called or gave up at the card
    // server's port.
    following_ = false;
    if (queues_) {
        queues_->Stop(std::chrono::milliseconds(0));
        if (config_.serverPort != 0) CloseServer();
        queues_->Join();
    } else if (config_.serverPort != 0) {
        CloseServer();
    }
    if (follower_.joinable()) follower_.join();
}

std::string Gateway::CardPresence(const std::string& ip, bool online, long long sinceMs) {
    // Each message takes the next seq_, which orders the messages of one run, while started orders
    // the runs; OnCardClaim needs both. since_ms is the number it compares, and since is the same
    // moment as text.
    nlohmann::json p = {{"gateway", config_.id}, {"card", ip},         {"online", online},
                        {"since", MsText(sinceMs)}, {"since_ms", sinceMs}, {"started", started_},
                        {"instance", instance_},   {"seq", ++seq_}};
    return p.dump();
}

std::string Gateway::GatewayPresence(bool online) {
    // Here "since" is the start of the run and not of the connection, so a reconnection repeats
    // the same time.
    nlohmann::json p = {{"gateway", config_.id}, {"online", online},      {"since", MsText(started_)},
                        {"started", started_},   {"instance", instance_}, {"seq", ++seq_}};
    return p.dump();
}

ResultHeader Gateway::HeaderFor(const std::string& ip, const CommandMessage& m) const {
    return ResultHeader{m.id, m.client, ip, config_.id};
}

bool Gateway::Start(std::string& error) {
    // One descriptor per card: take all the system allows us.
    rlimit limit{};
    // The soft limit is raised to the hard one, which needs no privilege. A failure is not
    // reported: the gateway then starts with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Zero or less leaves the library's own timeouts alone. For the retries below zero is a real
    // setting, so there only a negative number means "not given".
    if (config_.timeoutMs > 0) SetTimeOut(config_.timeoutMs, config_.timeoutMs);
    if (config_.retries >= 0) SetReSendTimes(config_.retries);
    if (config_.serverPort != 0) {
        // Opened before anything touches the broker, so a port in use ends the start before
        // another gateway or client has heard of this one.
        if (OpenServer(config_.serverPort) != 0) {
            error = "cannot open the card server on port " + std::to_string(config_.serverPort) +
                    " (another program listens there?)";
            return false;
        }
        serverOpen_ = true;
    }
    // The queues call back into this object: Execute for a command whose turn has come,
    // NotCarriedOut with a result name for one that is dropped. Both use members, so the queues
    // must be joined before the gateway goes away.
    queues_ = std::make_unique<CardQueues>(
        config_.workers, static_cast<std::size_t>(config_.queueLimit),
        [this](const std::string& ip, QueuedCommand& c) { Execute(ip, c); },
        [this](const std::string& ip, QueuedCommand& c, const char* name) { NotCarriedOut(ip, c, name); });
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Cards from the configuration are held from the start with started_ as their time. They
        // do not pass through Take, so their queues are not closed to wait for ledgers.
        for (const auto& c : config_.cards) held_[c.ip] = Held{c.netMode, started_, {}};
    }
    link_.SetLog([this](const std::string& level, const std::string& line) {
        // rfind with position 0 tests only the beginning of the line. The count therefore depends
        // on the wording of the link's message: change that text and "broker-lost" is no longer
        // counted.
        if (level == "warning" && line.rfind("lost the broker", 0) == 0) metrics_.CountEvent("broker-lost");
        Log(level == "warning" ? LogLevel::Warning : LogLevel::Debug, line);
    });
    // The will is part of the MQTT connect packet, so it has to be set before Connect.
    link_.SetWill(topics_.GatewayOnline(config_.id), GatewayPresence(false));
    link_.SetHandlers([this] { OnConnect(); },
                      [this](const std::string& topic, const std::string& payload, const MessageProperties& props) {
                          OnMessage(topic, payload, props);
                      });
    // These two feed OnGatewayPresence, which finds a second gateway with our id, and OnCardClaim,
    // which finds that another gateway has taken one of our cards.
    link_.Subscribe(topics_.EveryGatewayOnline());
    link_.Subscribe(topics_.EveryCardOnline());
    for (const auto& c : config_.cards) link_.Subscribe(topics_.CardCommand(c.ip));
    // The writers first: commands may come as soon as the main link is connected.
    for (int i = 0; i < kWriterLinks; ++i) {
        BrokerSettings settings = config_.broker;
        // Nothing to keep for them: what they have not handed over yet their own library
        // keeps and sends again after a reconnection.
        settings.persistentSession = false;
        // A broker closes an existing connection when another arrives under the same client id.
        // The instance and the index keep the writers apart from each other, from the main link
        // and from another run's writers.
        settings.clientId = config_.broker.clientId + "-" + instance_ + "-w" + std::to_string(i);
        auto writer = std::make_unique<BrokerLink>(settings);
        writer->SetLog([this, i](const std::string& level, const std::string& line) {
            Log(level == "warning" ? LogLevel::Warning : LogLevel::Debug,
                "results connection " + std::to_string(i + 1) + ": " + line);
        });
        if (!writer->Connect(10000, error)) return false;
        writers_.push_back(std::move(writer));
    }
    return link_.Connect(10000, error);
}

BrokerLink& Gateway::WriterFor(const std::string& ip) {
    // The hash sends everything about one card, ledgers and results alike, over the same
    // connection, so these messages are handed over in the order they were made. writers_ must not
    // be empty; Start fills it before it connects the main link.
    return *writers_[std::hash<std::string>{}(ip) % writers_.size()];
}

// On every (re)connection the broker may have lost what we told it: say it all again.
void Gateway::OnConnect() {
    Log(LogLevel::Info, "connected to the broker " + link_.Current() + (link_.SpeaksMqtt5() ? " (MQTT 5)" : " (MQTT 3.1.1)"));
    link_.Publish(topics_.GatewayOnline(config_.id), GatewayPresence(true), true);
    std::vector<std::pair<std::string, long long>> cards;
    {
        // Copied under the lock and published after it, so that lock_ is not held while the broker
        // link works.
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [ip, held] : held_) cards.emplace_back(ip, held.sinceMs);
    }
    for (const auto& [ip, since] : cards) link_.Publish(topics_.CardOnline(ip, config_.id), CardPresence(ip, true, since), true);
}

void Gateway::OnMessage(const std::string& topic, const std::string& payload, const MessageProperties& props) {
    // A field of the wrong type, such as a text for "seq", makes the JSON library throw. Caught
    // here, it costs one message and a log line and does not escape into the link that called us.
    try {
        const auto parts = topics_.Parse(topic);
        if (!parts) {
            // Subscribed, yet not of our shape: a broker that rewrites topics.
            Log(LogLevel::Warning, "a message under " + topic +
                                       " that this gateway cannot read (a broker that turns \".\" into levels? try "
                                       "--topic-names underscored); not carried out");
            metrics_.CountEvent("unreadable-topic");
            return;
        }
        if (parts->kind == "cards" && parts->leaf == "command") {
            OnCommand(parts->name, payload, props);
        } else if (parts->kind == "cards" && parts->leaf == "online") {
            OnCardClaim(parts->name, parts->by, payload);
        } else if (parts->kind == "cards" && parts->leaf == "ledger") {
            OnLedger(parts->name, parts->by, payload);
        } else if (parts->kind == "gateways" && parts->leaf == "online") {
            OnGatewayPresence(parts->name, payload);
        }
    } catch (const std::exception& e) {
        Log(LogLevel::Warning, "message on " + topic + " not handled: " + e.what());
    }
}

void Gateway::OnCommand(const std::string& ip, const std::string& payload, const MessageProperties& props) {
    // Read before the parsing, because the expiry and the measured latency both count from the
    // arrival.
    const auto received = Clock::now();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The card can still leave after this check. Release drains its queue, and Execute looks
        // in held_ again before it sends.
        if (held_.count(ip) == 0) {
            // A subscription kept by the broker's session from before; the card is not ours.
            Log(LogLevel::Debug, "a command for " + ip + ", which this gateway does not hold: left to its holder");
            link_.Unsubscribe(topics_.CardCommand(ip));
            return;
        }
    }
    QueuedCommand command;
    // An empty response topic is fine: Answer then publishes under the card's own result topic.
    command.reply = ReplyRoute{props.responseTopic, props.correlation};
    command.received = received;
    std::string error;
    // Refused before the journal has seen it, so the same id can be sent again with a corrected
    // command and still counts as new.
    if (!ReadCommandMessage(payload, command.message, error)) {
        Answer(ip, command.reply,
               GatewayResult(HeaderFor(ip, command.message), command.message.command, "bad-arguments",
                             tavexcli::kExitUsage, error),
               received);
        return;
    }
    const CommandMessage& m = command.message;
    if (closing_) {
        Answer(ip, command.reply,
               GatewayResult(HeaderFor(ip, m), m.command, "shutting-down", kResultNotCarriedOut,
                             "the gateway is stopping; not carried out"),
               received);
        return;
    }
    // The earliest of its own expiry, the broker's message expiry and the gateway's default.
    auto expires = received + std::chrono::milliseconds(config_.expiryMs);
    if (m.expires) {
        // An expiry on the system clock is carried over to the steady clock as the time left, so a
        // later clock change does not move it. With 5000 ms left and a default of 60000, the
        // command expires 5 s after `received`. A time already past gives a negative rest and an
        // expiry before the arrival.
        const auto left = *m.expires - std::chrono::system_clock::now();
        expires = std::min(expires, received + std::chrono::duration_cast<Clock::duration>(left));
    }
    // A negative number means that the message brought no expiry. Zero is a real one and expires
    // the command on arrival.
    if (props.expirySeconds >= 0) expires = std::min(expires, received + std::chrono::seconds(props.expirySeconds));
    command.expires = expires;

    Result earlier;
    // After New the journal counts the id as running, so each path from here on has to end in
    // Finish or Forget. If one did not, repeats of the id would land in Running and get no answer.
    switch (journal_.Begin(ip, m.client, m.id, m.fingerprint, earlier)) {
    case CommandJournal::Seen::Running:
        return;  // its result is on the way
    case CommandJournal::Seen::Reused:
        Answer(ip, command.reply,
               GatewayResult(HeaderFor(ip, m), m.command, "bad-arguments", tavexcli::kExitUsage,
                             "the id " + m.id + " was used for another command of this client; not carried out"),
               received);
        return;
    case CommandJournal::Seen::Done:
        // A null result comes from OnLedger, which learns a command that way when an earlier
        // holder recorded it but did not mark it done.
        if (earlier.is_null()) {
            Answer(ip, command.reply,
                   GatewayResult(HeaderFor(ip, m), m.command, "lost", kResultLost,
                                 "the card's earlier gateway was carrying it out when it let go of the card; not "
                                 "known whether the card got it"),
                   received);
        } else {
            // The stored result is sent again with this mark and the card gets nothing. One
            // learned from a ledger is shorter: it has the header, number and name but no message.
            earlier["repeated"] = true;
            Answer(ip, command.reply, earlier, received);
        }
        return;
    case CommandJournal::Seen::New:
        break;
    }
    // Copied because `m` refers into `command`, which is moved away in Add; the refusals below
    // must not read it any more.
    const std::string id = m.id;
    const std::string client = m.client;
    const std::string name = m.command;
    const ReplyRoute reply = command.reply;
    // The time spent in here so far, kept for the ownWork figure that Execute adds up.
    command.intake = Clock::now() - received;
    switch (queues_->Add(ip, std::move(command))) {
    case CardQueues::Offer::Queued:
        return;
    case CardQueues::Offer::Busy:
        // Forgotten, so that the retry which the answer invites is taken as new and not as a
        // repeat.
        journal_.Forget(ip, client, id);
        Answer(ip, reply,
               GatewayResult(ResultHeader{id, client, ip, config_.id}, name, "busy", kResultBusy,
                             "the card has " + std::to_string(config_.queueLimit) +
                                 " commands waiting; not carried out"),
               received);
        return;
    case CardQueues::Offer::Stopped:
        journal_.Forget(ip, client, id);
        Answer(ip, reply,
               GatewayResult(ResultHeader{id, client, ip, config_.id}, name, "shutting-down", kResultNotCarriedOut,
                             "the gateway is stopping; not carried out"),
               received);
        return;
    }
}

void Gateway::NotCarriedOut(const std::string& ip, QueuedCommand& c, const char* name) {
    const CommandMessage& m = c.message;
    // Nothing reached the card, so the id is freed and the client may send the same command again.
    journal_.Forget(ip, m.client, m.id);
    // `name` is a plain pointer. Wrapped in std::string it is compared by its text; two pointers
    // would be compared by address.
    const std::string why = std::string(name) == "expired"       ? "its expiry passed before its turn; not carried out"
                            : std::string(name) == "moved"       ? "the card left this gateway before its turn; not carried out"
                            : std::string(name) == "shutting-down" ? "the gateway is stopping; not carried out"
                                                                   : "not carried out";
    Answer(ip, c.reply, GatewayResult(HeaderFor(ip, m), m.command, name, kResultNotCarriedOut, why), c.received);
}

bool Gateway::WriteLedger(const std::string& ip, bool wait) {
    nlohmann::json commands = nlohmann::json::array();
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto held = held_.find(ip);
        if (held == held_.end()) return false;
        // A retained message replaces the one before it, so each write carries the whole ledger
        // and not just the entry that changed. Entries still running have no name or result.
        for (const auto& e : held->second.ledger) {
            nlohmann::json entry = {{"client", e.client}, {"id", e.id}, {"fp", e.fingerprint}, {"done", e.done}};
            if (e.done) {
                entry["name"] = e.name;
                entry["result"] = e.result;
            }
            commands.push_back(std::move(entry));
        }
    }
    const nlohmann::json ledger = {{"gateway", config_.id}, {"card", ip}, {"instance", instance_},
                                   {"seq", ++seq_},        {"commands", std::move(commands)}};
    const std::string topic = topics_.CardLedger(ip, config_.id);
    BrokerLink& writer = WriterFor(ip);
    // Without waiting, true means only that the link took the message. With waiting, it is true
    // once the broker has acknowledged it within kLedgerWait.
    if (!wait) return writer.Publish(topic, ledger.dump(), true);
    return writer.PublishAndWait(topic, ledger.dump(), true, std::chrono::duration_cast<std::chrono::milliseconds>(kLedgerWait));
}

void Gateway::Execute(const std::string& ip, QueuedCommand& c) {
    // Marks the end of the time in the queue, which is left out of ownWork below.
    const auto picked = Clock::now();
    CommandMessage& m = c.message;
    std::string fileError;
    if (FileSandbox::NamesFiles(m.command) && !files_.Prepare(m.command, m.words, fileError)) {
        const Result r =
            GatewayResult(HeaderFor(ip, m), m.command, "bad-file", tavexcli::kExitDataError, fileError);
        // Finished and not forgotten: a repeat of this id gets the same refusal, even if the file
        // has appeared meanwhile. The command needs a new id then.
        journal_.Finish(ip, m.client, m.id, r);
        Answer(ip, c.reply, r, c.received);
        return;
    }
    // Stays zero when the card is no longer held, and that is what the "moved" answer below tests.
    int netMode = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto held = held_.find(ip);
        if (held != held_.end()) {
            netMode = held->second.netMode;
            auto& ledger = held->second.ledger;
            // Entered as not done before anything is sent. With 16 entries kept, the 17th pushes
            // out the oldest, and a later holder then no longer recognises that command.
            ledger.push_back(LedgerEntry{m.client, m.id, m.fingerprint, false, {}, 0});
            while (ledger.size() > kLedgerEntries) ledger.pop_front();
        }
    }
    if (netMode == 0) {
        NotCarriedOut(ip, c, "moved");
        return;
    }
    // On the broker before the card gets anything: should this gateway die now, the
    // card's next holder knows the command may have run.
    const auto ledgerStart = Clock::now();
    // Blocks this worker for at most about two seconds. It is also false when the card was
    // released since the lookup above, because WriteLedger no longer finds it.
    const bool recorded = WriteLedger(ip, true);
    const auto ledgerEnd = Clock::now();
    metrics_.ledgerWait.Add(Seconds(ledgerEnd - ledgerStart));
    if (!recorded) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (auto held = held_.find(ip); held != held_.end() && !held->second.ledger.empty()) {
                // Takes this command's own entry out again. It is the last one as long as a card's
                // commands run one at a time, so that rule must hold if the workers are changed.
                held->second.ledger.pop_back();
            }
        }
        journal_.Forget(ip, m.client, m.id);
        Answer(ip, c.reply,
               GatewayResult(HeaderFor(ip, m), m.command, "expired", kResultNotCarriedOut,
                             "the broker did not take the gateway's record of it in time; not carried out"),
               c.received);
        return;
    }
    // Checked once more because the wait for the broker may have used up the time the command had
    // left.
    if (Clock::now() >= c.expires) {
        NotCarriedOut(ip, c, "expired");
        return;
    }
    tavexcli::Line line;
    line.ip = ip;
    line.netMode = netMode;
    line.kind = netMode == 3 ? tavexcli::LineKind::Server
                             : netMode == 2 ? tavexcli::LineKind::Tcp : tavexcli::LineKind::Udp;
    line.serverPort = config_.serverPort;
    // Taken before the locks below, so the "ms" of an images or program result includes its wait
    // for another card's command of the same kind.
    const auto sendStart = Clock::now();
    tavexcli::Outcome outcome;
    if (m.command == "images" || m.command == "program") {
        // One images and one program command run at a time across all cards, each kind with its
        // own lock. Other commands take neither and run beside them.
        std::lock_guard<std::mutex> hold(m.command == "images" ? imagesLock_ : programLock_);
        outcome = tavexcli::RunSubcommand(m.command, m.words, line);
    } else {
        outcome = tavexcli::RunSubcommand(m.command, m.words, line);
    }
    const auto sendEnd = Clock::now();
    // Prepare turned the file names into full paths, and the outcome may quote them; Tell cuts the
    // directory off again before the text leaves.
    if (FileSandbox::NamesFiles(m.command)) outcome.message = files_.Tell(outcome.message);
    const Result r =
        OutcomeResult(HeaderFor(ip, m), outcome, std::chrono::duration<double, std::milli>(sendEnd - sendStart).count());
    // Before the answer goes out, so that a repeat sent as soon as the client has it finds the
    // command done and not still running.
    journal_.Finish(ip, m.client, m.id, r);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The card may have been released during the send, and then there is no ledger to mark.
        // Otherwise the entry is looked up by id, client and "not done", so an older finished
        // entry with the same id is left as it is.
        if (auto held = held_.find(ip); held != held_.end()) {
            for (auto& e : held->second.ledger) {
                if (e.id == m.id && e.client == m.client && !e.done) {
                    e.done = true;
                    e.name = r["name"].get<std::string>();
                    e.result = outcome.status;
                }
            }
        }
    }
    Answer(ip, c.reply, r, c.received);
    // Not waited for, since the client has its answer already. If this write is lost, the broker
    // keeps the entry as not done, and the next holder answers a repeat with "lost" and does not
    // run it twice.
    WriteLedger(ip, false);
    // What the gateway itself spent: taking the command in, picking it up and answering
    // it, without the card's line and the broker's acknowledgement of the ledger.
    metrics_.ownWork.Add(Seconds(c.intake + (ledgerStart - picked) + (sendStart - ledgerEnd) + (Clock::now() - sendEnd)));
}

void Gateway::Answer(const std::string& ip, const ReplyRoute& reply, const Result& result,
                     Clock::time_point received) {
    // A message may quote bytes that are not UTF-8 (a GBK text): each becomes U+FFFD.
    const std::string text = result.dump(-1, ' ', false, Result::error_handler_t::replace);
    BrokerLink& writer = WriterFor(ip);
    // Correlation data exists only in MQTT 5, so the client's own reply topic is used when the
    // writer speaks it. The result goes to one of the two topics, not both, and it is not
    // retained.
    if (!reply.topic.empty() && writer.SpeaksMqtt5()) {
        writer.Publish(reply.topic, text, false, PublishExtras{reply.correlation, {}, -1});
    } else {
        writer.Publish(topics_.CardResult(ip, config_.id), text, false);
    }
    const auto name = result.find("name");
    // Refusals and repeats answered from the journal are counted here too, as are the seconds
    // since their arrival.
    metrics_.CountResult(name != result.end() && name->is_string() ? name->get<std::string>() : "unknown");
    metrics_.latency.Add(Seconds(Clock::now() - received));
}

void Gateway::OnLedger(const std::string& ip, const std::string& gateway, const std::string& payload) {
    // With exceptions switched off, a payload that is not JSON, an empty one included, parses to a
    // discarded value. That is no object, so it is ignored.
    const nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
    if (!p.is_object()) return;
    const bool ourFence = gateway == config_.id && p.value("fence", std::string()) == instance_;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A card that is not in learning_ has its ledgers already or has waited long enough; later
        // ledger messages change nothing.
        if (learning_.count(ip) == 0) return;
        // Our own marker came back: every ledger retained before it has been seen.
        if (ourFence) learning_.erase(ip);
    }
    // The retained ledgers handled before the marker are in the journal by now, so the waiting
    // commands can be checked against them and the queue may run.
    if (ourFence) {
        link_.Unsubscribe(topics_.Card(ip, "ledger/+"));
        queues_->Open(ip);
        return;
    }
    // Our own live ledger is skipped. One under our id with another instance comes from an earlier
    // run of this gateway and is learned like any other holder's.
    if (gateway == config_.id && p.value("instance", std::string()) == instance_) return;
    const auto commands = p.find("commands");
    if (commands == p.end() || !commands->is_array()) return;
    for (const auto& e : *commands) {
        // An entry without a text id cannot be matched to a repeat, so it is passed over and the
        // rest of the ledger still counts.
        if (!e.is_object() || !e.value("id", nlohmann::json()).is_string()) continue;
        const std::string id = e["id"].get<std::string>();
        const std::string client = e.value("client", std::string());
        const std::uint64_t fp = e.value("fp", std::uint64_t{0});
        Result result;
        // A finished entry becomes a short result that can be sent again. An entry such as {"id":
        // "a1", "done": false} leaves `result` null, which OnCommand answers with "lost".
        if (e.value("done", false)) {
            result["id"] = id;
            if (!client.empty()) result["client"] = client;
            result["card"] = ip;
            result["gateway"] = gateway;
            result["result"] = e.value("result", 0);
            result["name"] = e.value("name", std::string());
            result["ms"] = 0;
        }
        journal_.Learn(ip, client, id, fp, result);
    }
}

void Gateway::OnCardClaim(const std::string& ip, const std::string& gateway, const std::string& payload) {
    const nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
    if (!p.is_object()) return;
    // Missing fields count as offline and zero, so an incomplete message looks old and cannot take
    // a card away.
    Claim claim{p.value("online", false), p.value("since_ms", 0LL), p.value("started", 0LL), p.value("seq", 0LL)};
    bool letGo = false;
    bool correct = false;
    bool heldHere = false;
    long long ourSince = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The comparison below goes by run first, then by number: with started 1000 and seq 7
        // known, a message with started 1000 and seq 5 is dropped, while started 2000 and seq 1
        // passes as a restart.
        auto& known = claims_[ip][gateway];
        // On a cluster an older retained message can arrive after a newer live one.
        if (claim.started < known.started || (claim.started == known.started && claim.seq < known.seq)) return;
        known = claim;
        const auto held = held_.find(ip);
        heldHere = held != held_.end();
        if (heldHere) ourSince = held->second.sinceMs;
        if (gateway == config_.id) {
            // An earlier run of ours, or a message from before the broker restarted.
            correct = p.value("instance", std::string()) != instance_ && claim.online != heldHere;
        } else if (heldHere && claim.online && held->second.netMode == 3 &&
                   (claim.sinceMs > ourSince || (claim.sinceMs == ourSince && gateway > config_.id))) {
            // The latest connection wins and the greater id breaks a tie, so two gateways reach
            // opposite answers. If "a" and "b" both have the card since 1000, "a" lets go and "b"
            // keeps it. Cards reached over a line of their own (netMode other than 3) are not
            // given up here.
            letGo = true;
        }
    }
    if (correct) {
        link_.Publish(topics_.CardOnline(ip, config_.id), CardPresence(ip, heldHere, heldHere ? ourSince : NowMs()), true);
    }
    // Left until lock_ is free: Release locks it again, and one thread must not lock a std::mutex
    // twice.
    if (letGo) {
        metrics_.CountEvent("takeover");
        Release(ip, "taken over by gateway " + gateway + " (connected to it at " + MsText(claim.sinceMs) +
                        ", here at " + MsText(ourSince) + "): letting go, its connection here closed",
                Parting::TakenOver);
    }
}

void Gateway::OnGatewayPresence(const std::string& gateway, const std::string& payload) {
    const nlohmann::json p = nlohmann::json::parse(payload, nullptr, false);
    if (!p.is_object()) return;
    GatewaySeen seen{p.value("online", false), p.value("instance", std::string()), p.value("started", 0LL),
                     p.value("seq", 0LL)};
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto& known = gateways_[gateway];
        // The numbers are compared within one instance only, because another run counts from its
        // own beginning.
        if (seen.instance == known.instance && seen.seq < known.seq) return;
        known = seen;
    }
    // Other gateways are just remembered. What follows concerns our own id used by another
    // instance.
    if (gateway != config_.id || seen.instance == instance_) return;
    // The gateway that started first goes on. Started at 1000 and 2000, the second sees the
    // smaller number and stops, while the first sees a larger one and stays. Equal times are
    // settled by the instance texts, so one of the two stops and not both.
    if (seen.online && (seen.started < started_ || (seen.started == started_ && seen.instance < instance_))) {
        metrics_.CountEvent("twin");
        Log(LogLevel::Error, "another gateway runs with --id " + config_.id + " (started " + MsText(seen.started) +
                                 "); this one stops. Give each gateway its own --id.");
        // Stop only sets the flag and the status; the goodbye is done by Run, which leaves the
        // shared presence alone for kExitTwin.
        Stop(kExitTwin);
        return;
    }
    if (seen.online) {
        Log(LogLevel::Warning, "a second gateway with --id " + config_.id + " started at " + MsText(seen.started) +
                                   "; it stops, this one goes on");
    }
    // Its presence or its will took our place in the retained message: ours again.
    link_.Publish(topics_.GatewayOnline(config_.id), GatewayPresence(true), true);
}

void Gateway::Take(const std::string& ip, int netMode) {
    const long long since = NowMs();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The entry may exist already when a configured card dials in. Its ledger is then kept,
        // and only the way to reach it and the time change.
        auto& held = held_[ip];
        held.netMode = netMode;
        held.sinceMs = since;
        // The start of the wait; OpenPendingCards opens the queue once this is more than
        // kLearningWait ago.
        learning_[ip] = Clock::now();
    }
    // Commands wait until the ledgers of the card's earlier holders are known; our own
    // marker on the ledger topic comes back after every retained ledger.
    queues_->Close(ip);
    // The order matters. The queue is closed before commands are subscribed to, so none runs ahead
    // of the ledgers, and the ledger topic is subscribed to before the marker is sent, or the
    // marker would not come back.
    link_.Subscribe(topics_.Card(ip, "ledger/+"));
    link_.Subscribe(topics_.CardCommand(ip));
    // Not retained: it shares its topic with our own ledger, and a retained marker would replace
    // the one an earlier run left there.
    link_.Publish(topics_.CardLedger(ip, config_.id), nlohmann::json{{"fence", instance_}}.dump(), false);
    link_.Publish(topics_.CardOnline(ip, config_.id), CardPresence(ip, true, since), true);
    Log(LogLevel::Info, "card " + ip + " connected");
}

void Gateway::Release(const std::string& ip, const std::string& why, Parting parting) {
    {
        // A list read before the drop must not take the card back: see FollowServerCards.
        std::unique_lock<std::mutex> following(followLock_, std::defer_lock);
        // Locked for a takeover only. FollowServerCards already holds followLock_ when it releases
        // a card as Gone, and locking it again in the same thread would hang.
        if (parting == Parting::TakenOver) following.lock();
        int netMode = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            const auto held = held_.find(ip);
            // A second Release of the same card ends here, so its commands are answered and its
            // presence published once.
            if (held == held_.end()) return;
            netMode = held->second.netMode;
            held_.erase(held);
            learning_.erase(ip);
        }
        // Closed at once: a half-open connection would otherwise keep the card listed
        // here, and the card itself dials on from a connection it finds closed.
        if (parting == Parting::TakenOver && netMode == 3) DropServerCard(ip.c_str());
    }
    link_.Unsubscribe(topics_.CardCommand(ip));
    link_.Unsubscribe(topics_.Card(ip, "ledger/+"));
    // Take may have closed the queue, and with the card out of learning_ nothing else would open
    // it again. A worker that picks up a command before the drain finds the card gone from held_
    // and answers "moved" as well.
    queues_->Open(ip);
    for (auto& c : queues_->Drain(ip)) NotCarriedOut(ip, c, "moved");
    link_.Publish(topics_.CardOnline(ip, config_.id), CardPresence(ip, false, NowMs()), true);
    Log(parting == Parting::TakenOver ? LogLevel::Warning : LogLevel::Info, "card " + ip + " " + why);
}

void Gateway::FollowCardServer() {
    // `seen` is the last change number handled. `first` forces one reading at the start, since the
    // number may still be 0 although cards are connected.
    int seen = 0;
    bool first = true;
    while (following_) {
        const int now = WaitServerCardsChange(seen, kFollowWaitMs);
        // A wait that ran out without a change brings the loop back to the test of following_,
        // which bounds how long a stop goes unnoticed.
        if (now == seen && !first) continue;
        seen = now;
        first = false;
        bool open = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            open = serverOpen_;
        }
        if (open && following_) FollowServerCards();
    }
}

void Gateway::FollowServerCards() {
    std::lock_guard<std::mutex> following(followLock_);
    const std::vector<std::string> listed = tavexcli::ConnectedCards();
    const std::set<std::string> now(listed.begin(), listed.end());
    std::vector<std::string> arrived;
    std::vector<std::string> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!serverOpen_) return;  // closed while we read: the list is empty for that reason
        for (const auto& ip : now) {
            const auto it = held_.find(ip);
            // A card held over a line of its own that now dials in counts as arrived too and
            // switches to the server connection.
            if (it == held_.end() || it->second.netMode != 3) arrived.push_back(ip);
        }
        for (const auto& [ip, held] : held_) {
            if (held.netMode == 3 && now.count(ip) == 0) left.push_back(ip);
        }
    }
    // Done after lock_ is released, since Take and Release lock it themselves and change held_,
    // which the loop above walks through.
    for (const auto& ip : arrived) Take(ip, 3);
    for (const auto& ip : left) {
        // A card also named with --card falls back to its own line.
        bool direct = false;
        for (const auto& c : config_.cards) {
            if (c.ip != ip) continue;
            direct = true;
            std::lock_guard<std::mutex> hold(lock_);
            // The card stays held, with its ledger and its command subscription; only the way to
            // reach it changes back.
            held_[ip].netMode = c.netMode;
        }
        if (!direct) Release(ip, "disconnected", Parting::Gone);
    }
}

void Gateway::WatchBroker() {
    const auto now = Clock::now();
    const auto silence = now - link_.LastHeard();
    // At most about one probe a second: after 1.2 s of silence one goes out if the last was 1.1 s
    // ago, but not if it was 0.5 s ago.
    if (link_.Connected() && silence > kProbeAfter && now - lastProbe_ > kProbeAfter) {
        lastProbe_ = now;
        link_.Publish(topics_.Gateway(config_.id, "probe"), "{}", false);
    }
    // Without a card server there is no connection to let go; cards with their own line stay held
    // through an outage.
    if (config_.serverPort == 0) return;
    // Judged by silence and not by Connected(), so a connection that still looks open but carries
    // nothing counts as lost too.
    const bool lost = silence > std::chrono::milliseconds(config_.brokerGraceMs);
    // The flag makes this happen once per outage, although the loop passes here on every tick.
    if (lost && !lettingGoForBroker_) {
        lettingGoForBroker_ = true;
        metrics_.CountEvent("cards-let-go");
        Log(LogLevel::Warning, "no word from the broker for " + std::to_string(config_.brokerGraceMs / 1000) +
                                   " s: letting the cards go so that they dial their backup host");
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Before CloseServer, because closing empties the server's list. A follower woken by
            // that sees the flag and does not report each card as disconnected.
            serverOpen_ = false;
        }
        CloseServer();
        std::vector<std::string> cards;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const auto& [ip, held] : held_) {
                if (held.netMode == 3) cards.push_back(ip);
            }
        }
        // The connections went with the server, so nothing is dropped one by one here. Waiting
        // commands are answered "moved"; the presence is handed to the link even though the broker
        // is silent.
        for (const auto& ip : cards) Release(ip, "let go: the broker is out of reach", Parting::BrokerLost);
    } else if (lettingGoForBroker_ && link_.Connected() && silence < kProbeAfter * 2) {
        lettingGoForBroker_ = false;
        const bool opened = OpenServer(config_.serverPort) == 0;
        if (opened) {
            std::lock_guard<std::mutex> hold(lock_);
            // Set only when the port did open; otherwise the follower reads no list and
            // CheckHealth goes on reporting the server as closed.
            serverOpen_ = true;
        }
        Log(LogLevel::Warning, std::string("the broker is back: ") +
                                   (opened ? "cards are taken again" : "the card server cannot open its port"));
    }
}

void Gateway::WatchDescriptors() {
    // Opening a file is the test itself. EMFILE is this process's limit and ENFILE the whole
    // system's; any other failure does not count as exhaustion. errno is read before close can
    // change it.
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool exhausted = probe < 0 && (errno == EMFILE || errno == ENFILE);
    if (probe >= 0) close(probe);
    // Reported on a change only, so a lasting shortage gives one warning and not one a second.
    if (exhausted == descriptorsExhausted_) return;
    descriptorsExhausted_ = exhausted;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::size_t cards = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        cards = held_.size();
    }
    if (exhausted) {
        metrics_.CountEvent("descriptors-exhausted");
        Log(LogLevel::Warning, "out of file descriptors (limit " + std::to_string(limit.rlim_cur) + ", " +
                                   std::to_string(cards) +
                                   " cards held): cards that connect now are turned away (their connection closed, "
                                   "so that they dial their backup host), the cards held are still served; raise the "
                                   "limit (LimitNOFILE=, ulimit -n)");
    } else {
        Log(LogLevel::Info, "file descriptors free again: new cards are taken");
    }
}

void Gateway::OpenPendingCards() {
    std::vector<std::string> overdue;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto now = Clock::now();
        for (auto it = learning_.begin(); it != learning_.end();) {
            if (now - it->second > kLearningWait) {
                overdue.push_back(it->first);
                // erase returns the next element, as the erased iterator is no longer valid. With
                // the card out of learning_, a marker that arrives late is ignored and the queue
                // is not opened twice.
                it = learning_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& ip : overdue) {
        Log(LogLevel::Debug, "card " + ip + ": no word on its ledgers in time; its commands run now");
        link_.Unsubscribe(topics_.Card(ip, "ledger/+"));
        queues_->Open(ip);
    }
}

nlohmann::json Gateway::Status() const {
    std::size_t cards = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        cards = held_.size();
    }
    // queues_ is null until Start has made it, so the numbers are zero before that.
    return {{"cards", cards},
            {"waiting", queues_ ? queues_->Waiting() : 0},
            {"deepest_queue", queues_ ? queues_->DeepestQueue() : 0},
            {"running", queues_ ? queues_->Running() : 0},
            {"broker", link_.Connected()}};
}

std::string Gateway::MetricsText() const {
    // Taken from the same source as the info message, so both describe the queues and cards alike.
    // It locks lock_, which the caller must therefore not hold.
    const nlohmann::json s = Status();
    return metrics_.Text({
        {"cards_held", "Cards this gateway holds.", s["cards"].get<double>()},
        {"commands_waiting", "Commands waiting for their card's turn, every card.", s["waiting"].get<double>()},
        {"deepest_queue", "Commands waiting for the busiest card.", s["deepest_queue"].get<double>()},
        {"commands_running", "Commands being carried out now.", s["running"].get<double>()},
        {"broker_connected", "1 while the gateway is connected to a broker.", link_.Connected() ? 1.0 : 0.0},
        {"started_seconds", "When the gateway started, seconds since 1970.", static_cast<double>(started_) / 1000.0},
    });
}

Health Gateway::CheckHealth() const {
    // Tested first because a broker outage also closes the card server, and the report should name
    // the cause and not its effect.
    if (!link_.Connected()) {
        const double silent = Seconds(Clock::now() - link_.LastHeard());
        char why[160];
        std::snprintf(why, sizeof why, "broker: not connected (last heard %.0f s ago)", silent);
        return {false, why};
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (config_.serverPort != 0 && !serverOpen_) {
        return {false, "card server: closed (the broker was out of reach; the cards were let go)"};
    }
    return {};
}

void Gateway::PublishInfo() {
    nlohmann::json info = Status();
    info["gateway"] = config_.id;
    info["version"] = std::to_string(TAVEX_VERSION_MAJOR) + "." + std::to_string(TAVEX_VERSION_MINOR) + "." +
                      std::to_string(TAVEX_VERSION_PATCH);
    info["started"] = started_;
    info["instance"] = instance_;
    info["seq"] = ++seq_;
    info["results"] = metrics_.Results();
    link_.Publish(topics_.Gateway(config_.id, "info"), info.dump(), true);
}

int Gateway::Run() {
    if (config_.serverPort != 0) {
        // Set before the thread exists, or its loop could find the flag false and end at once.
        following_ = true;
        follower_ = std::thread([this] { FollowCardServer(); });
    }
    auto nextDescriptorCheck = Clock::now();
    std::unique_lock<std::mutex> hold(stopLock_);
    while (!stopping_) {
        // stopLock_ is held for the flag and the wait, not for the work, so Stop in another thread
        // does not have to wait for a whole tick.
        hold.unlock();
        queues_->ExpireOverdue();
        OpenPendingCards();
        WatchBroker();
        const auto now = Clock::now();
        if (now >= nextDescriptorCheck) {
            // The loop turns ten times a second, but this check opens a file, so it is kept to
            // about once a second.
            nextDescriptorCheck = now + std::chrono::seconds(1);
            WatchDescriptors();
        }
        // While the broker is away lastInfo_ stays as it is, so an overdue message goes out on the
        // first tick after the reconnection.
        if (now - lastInfo_ > kInfoInterval && link_.Connected()) {
            lastInfo_ = now;
            PublishInfo();
        }
        hold.lock();
        // Stop wakes the wait early, and the condition is tested before sleeping, so a stop that
        // came during the work above is not slept through.
        stopChanged_.wait_for(hold, kTick, [this] { return stopping_; });
    }
    hold.unlock();
    // Goodbye: no new commands, the waiting ones answered, the running ones given a
    // moment to finish, then everyone is told.
    closing_ = true;
    // Before CloseServer, so that the follower it wakes finds the flag cleared and leaves.
    following_ = false;
    queues_->Stop(std::chrono::milliseconds(1500));
    if (config_.serverPort != 0) {
        {
            std::lock_guard<std::mutex> held(lock_);
            serverOpen_ = false;
        }
        CloseServer();  // cuts short a send still waiting for its card, and wakes the follower
    }
    // Both threads' work must end before held_ is cleared: a running command still marks its
    // ledger entry there, and WriteLedger publishes nothing for a card it does not find.
    queues_->Join();
    if (follower_.joinable()) follower_.join();
    std::vector<std::string> cards;
    {
        // Let go first, so that our own goodbye coming back is not taken for someone
        // else's mistake and answered with "online" again.
        std::lock_guard<std::mutex> held(lock_);
        for (const auto& [ip, h] : held_) cards.push_back(ip);
        held_.clear();
    }
    const long long now = NowMs();
    // A twin has the same id and so the same retained topics. Saying "offline" here would
    // overwrite the presence of the gateway that goes on.
    if (exitStatus_ != kExitTwin) {
        for (const auto& ip : cards) link_.Publish(topics_.CardOnline(ip, config_.id), CardPresence(ip, false, now), true);
        PublishInfo();
        link_.Publish(topics_.GatewayOnline(config_.id), GatewayPresence(false), true);
    }
    for (auto& writer : writers_) writer->Disconnect();  // the results and ledgers first
    link_.Disconnect();
    return exitStatus_;
}

void Gateway::Stop(int status) {
    std::lock_guard<std::mutex> hold(stopLock_);
    // The first status stays: a stop for kExitTwin followed by an ordinary one still ends with
    // kExitTwin, on which the goodbye in Run depends.
    if (!stopping_) exitStatus_ = status;
    stopping_ = true;
    stopChanged_.notify_all();
}

}  // namespace tavexgw
