// SPDX-License-Identifier: Apache-2.0
#include "broker_link.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tavexgw {
namespace {

using Clock = std::chrono::steady_clock;

// The library wants one initialisation per process, before any handle.
void InitialiseOnce() {
    // A static local is initialised once even when several threads build their first link
    // together; later calls find it done.
    static const int done = [] {
        mosquitto_lib_init();
        return 0;
    }();
    (void)done;
}

// Takes the first line alone and strips a carriage return left by a Windows line ending. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadPassword(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// The library's connect blocks for as long as the system lets a TCP handshake wait
// (minutes for a host that is down); a broker list must move on sooner.
bool Reachable(const std::string& host, int port, int timeoutMs, std::string& error) {
    // Probes with a plain TCP connection that is closed again; success says that something listens
    // there, not that it speaks MQTT. The timeout applies to each address in turn, so a name with
    // three silent addresses can take three times as long, and the name lookup is not covered by
    // it.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return false;
    }
    bool ok = false;
    error = "no address";
    for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
        // Non-blocking, so that connect returns at once with EINPROGRESS and poll can set the
        // limit.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int n = poll(&p, 1, timeoutMs);
            int soError = 0;
            socklen_t length = sizeof soError;
            // POLLOUT also reports a connection that failed; SO_ERROR tells the two apart.
            if (n == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 && soError == 0) {
                ok = true;
            } else {
                error = n == 0 ? "no answer within " + std::to_string(timeoutMs) + " ms" : std::strerror(soError);
            }
        } else {
            error = std::strerror(errno);
        }
        close(fd);
    }
    freeaddrinfo(found);
    return ok;
}

// QoS 1 messages in flight each way.
constexpr int kInFlight = 1000;

// Between rounds of failed attempts: 250 ms, doubling up to this. Asking a broker that is
// down costs next to nothing, and one that is back is found within this.
constexpr int kLongestPauseMs = 500;

// A refusal is numbered differently in the two protocols: 1 in a 3.1.1 CONNACK, 0x84 in an MQTT 5
// one. A broker that does not know MQTT 5 may answer with either.
bool ProtocolRefused(int rc) {
    return rc == CONNACK_REFUSED_PROTOCOL_VERSION || rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION;
}

}  // namespace

// Auto starts with MQTT 5 and falls back when a broker refuses that version. If no handle can be
// made, handle_ stays null and Connect reports it.
BrokerLink::BrokerLink(const BrokerSettings& settings) : settings_(settings) {
    InitialiseOnce();
    Create(settings_.version != MqttVersion::V311);
}

// Disconnect comes first because it joins the network thread, which uses the handle until then.
BrokerLink::~BrokerLink() {
    Disconnect();
    if (handle_ != nullptr) mosquitto_destroy(handle_);
}

bool BrokerLink::Create(bool v5) {
    // A session can be found again only by its client id. Without an id the library makes one up
    // and insists on a clean session, so persistence is dropped then.
    const bool persistent = settings_.persistentSession && !settings_.clientId.empty();
    // The last argument comes back as self in the callbacks, so the link must not move while the
    // handle lives.
    handle_ = mosquitto_new(settings_.clientId.empty() ? nullptr : settings_.clientId.c_str(), !persistent, this);
    if (handle_ == nullptr) return false;
    v5_ = v5;
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, v5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    // Commands and results are small messages each awaited at once: Nagle's algorithm
    // would hold every one back for the peer's delayed acknowledgement (about 40 ms).
    mosquitto_int_option(handle_, MOSQ_OPT_TCP_NODELAY, 1);
    // A gateway has a QoS 1 message out for each command a worker carries out (its ledger
    // entry, awaited) and more: the library's default of 20 in flight would make hundreds
    // of workers take turns at the broker. The broker may ask for fewer (MQTT 5).
    mosquitto_int_option(handle_, MOSQ_OPT_SEND_MAXIMUM, kInFlight);
    mosquitto_int_option(handle_, MOSQ_OPT_RECEIVE_MAXIMUM, kInFlight);
    // Loop runs mosquitto_loop on a thread of our own while other threads publish; the library has
    // to be told, as it did not start that thread itself.
    mosquitto_threaded_set(handle_, true);
    // The callbacks run inside mosquitto_loop: on the caller's thread while Connect waits for the
    // first broker, on thread_ afterwards. They take lock_ or ackLock_ themselves, so
    // mosquitto_loop must be called with neither held.
    mosquitto_connect_v5_callback_set(handle_, [](mosquitto* m, void* s, int rc, int flags, const mosquitto_property* p) {
        OnConnectThunk(m, s, rc, flags, p);
    });
    mosquitto_disconnect_v5_callback_set(handle_, [](mosquitto* m, void* s, int rc, const mosquitto_property* p) {
        OnDisconnectThunk(m, s, rc, p);
    });
    mosquitto_message_v5_callback_set(handle_,
                                      [](mosquitto* m, void* s, const mosquitto_message* msg, const mosquitto_property* p) {
                                          OnMessageThunk(m, s, msg, p);
                                      });
    mosquitto_publish_v5_callback_set(handle_, [](mosquitto* m, void* s, int mid, int reason, const mosquitto_property* p) {
        OnPublishThunk(m, s, mid, reason, p);
    });
    mosquitto_subscribe_v5_callback_set(
        handle_, [](mosquitto* m, void* s, int mid, int count, const int* granted, const mosquitto_property* p) {
            OnSubscribeThunk(m, s, mid, count, granted, p);
        });
    mosquitto_log_callback_set(handle_, OnLogThunk);
    return true;
}

// The will travels in the CONNECT packet, so one set while connected takes effect at the next
// connection. It is sent at QoS 1 and retained.
void BrokerLink::SetWill(const std::string& topic, const std::string& payload) {
    willTopic_ = topic;
    willPayload_ = payload;
    if (handle_ == nullptr) return;
    mosquitto_will_set(handle_, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
}

// The handlers are stored without a lock and read on the network thread, so set them before
// Connect. They run inside mosquitto_loop: while one is busy no acknowledgement is taken in, and a
// PublishAndWait made from one waits out its timeout.
void BrokerLink::SetHandlers(ConnectHandler onConnect, MessageHandler onMessage) {
    onConnect_ = std::move(onConnect);
    onMessage_ = std::move(onMessage);
}

void BrokerLink::SetLog(LogHandler log) { log_ = std::move(log); }

void BrokerLink::Log(const std::string& level, const std::string& line) {
    if (log_) log_(level, line);
}

// Called on an accepted connection, a message, a publish acknowledgement and a subscription
// answer. Keep-alive replies do not count, so a quiet but healthy connection grows old here.
void BrokerLink::Heard() {
    lastHeard_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

Clock::time_point BrokerLink::LastHeard() const {
    return Clock::time_point(Clock::duration(lastHeard_.load(std::memory_order_relaxed)));
}

// Empty while there is no connection, although current_ still holds the broker last tried.
std::string BrokerLink::Current() const {
    std::lock_guard<std::mutex> hold(lock_);
    return connected_ ? settings_.brokers[current_].url : std::string();
}

// Starts a connection to one broker and returns without waiting for its CONNACK. True means the
// request is on its way: attempting_ stays set until OnConnectThunk or the code that drives the
// loop clears it. On false, error says why and attempting_ is clear.
bool BrokerLink::Attempt(std::size_t index, std::string& error) {
    const BrokerAddress& b = settings_.brokers[index];
    const std::string where = "the broker at " + b.host + ":" + std::to_string(b.port);
    std::string why;
    // A tenth of the keepalive, but at least two seconds: 60 s gives 6000 ms, 10 s gives 2000 ms.
    if (!Reachable(b.host, b.port, std::max(2000, settings_.keepaliveSeconds * 100), why)) {
        error = "cannot reach " + where + ": " + why;
        return false;
    }
    {
        // Set before the library is called: OnLogThunk keeps an error only while attempting_ is
        // set and lastError_ is empty, and an old refusal must not be taken for this attempt's.
        std::lock_guard<std::mutex> hold(lock_);
        lastError_.clear();
        refused_ = false;
        attempting_ = true;
        attemptStarted_ = Clock::now();
        current_ = index;
    }
    mosquitto_property* props = nullptr;
    // MQTT 3.1.1 has no such property; in MQTT 5 a session without an expiry ends with its
    // connection.
    if (v5_ && settings_.persistentSession) {
        // The broker keeps the session (and the commands for it) this long while we are away.
        mosquitto_property_add_int32(&props, MQTT_PROP_SESSION_EXPIRY_INTERVAL, 300);
    }
    const int rc = mosquitto_connect_bind_v5(handle_, b.host.c_str(), b.port, settings_.keepaliveSeconds, nullptr, props);
    // The library does not take the list over, so it is freed whether or not the connect
    // succeeded.
    mosquitto_property_free_all(&props);
    if (rc == MOSQ_ERR_SUCCESS) return true;
    const int e = errno;
    std::lock_guard<std::mutex> hold(lock_);
    attempting_ = false;
    if (rc == MOSQ_ERR_TLS) {
        error = "refused " + where + ": its certificate did not pass the TLS check";
    } else {
        error = "cannot reach " + where + ": " +
                (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(e)) : mosquitto_strerror(rc));
    }
    if (!lastError_.empty()) error += " (" + lastError_ + ")";
    return false;
}

// Tries the brokers in order until one accepts or the time is up, and starts the network thread
// only on success. On failure error joins the reasons of the brokers tried with "; ". The timeout
// covers the whole round, not each broker.
bool BrokerLink::Connect(int timeoutMs, std::string& error) {
    if (handle_ == nullptr) {
        error = "cannot create an MQTT client (out of memory, or the client id is not accepted)";
        return false;
    }
    if (!settings_.username.empty()) {
        password_ = settings_.passwordFile.empty() ? std::string() : ReadPassword(settings_.passwordFile);
        // A username without a password file is sent with no password at all, which differs from
        // an empty one.
        mosquitto_username_pw_set(handle_, settings_.username.c_str(),
                                  settings_.passwordFile.empty() ? nullptr : password_.c_str());
    }
    if (settings_.tls) {
        const char* cert = settings_.certFile.empty() ? nullptr : settings_.certFile.c_str();
        const char* key = settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str();
        const int rc = mosquitto_tls_set(handle_, settings_.caFile.c_str(), nullptr, cert, key, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the TLS files are not usable: " + std::string(mosquitto_strerror(rc));
            return false;
        }
        // The broker's certificate must name the host we asked for.
        mosquitto_tls_insecure_set(handle_, false);
    }
    // The first round is tried here, so that its failures can be told to the caller.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string errors;
    // The deadline is looked at between steps: a probe or connect already under way runs to its
    // own end, so the call can last longer than timeoutMs.
    for (std::size_t i = 0; i < settings_.brokers.size() && Clock::now() < deadline; ++i) {
        std::string attemptError;
        // The second try is for the change of protocol alone; other outcomes leave this loop.
        for (int protocolTries = 0; protocolTries < 2; ++protocolTries) {
            if (!Attempt(i, attemptError)) break;
            // Until the CONNACK, or the attempt's end.
            while (Clock::now() < deadline) {
                // The CONNACK is taken in by this call, which runs OnConnectThunk on the present
                // thread. The lock is taken after it, since the callback needs it.
                const int rc = mosquitto_loop(handle_, 50, 1);
                std::lock_guard<std::mutex> hold(lock_);
                if (connected_ || rc != MOSQ_ERR_SUCCESS || refused_) break;
            }
            std::unique_lock<std::mutex> hold(lock_);
            attempting_ = false;
            if (connected_) {
                hold.unlock();
                // From here on the network thread alone runs mosquitto_loop. It starts with the
                // connection already up.
                thread_ = std::thread([this] { Loop(); });
                return true;
            }
            const BrokerAddress& b = settings_.brokers[i];
            const std::string where = "the broker at " + b.host + ":" + std::to_string(b.port);
            // Falls back only when the version was left open; a version set by the user is kept
            // and the refusal reported.
            const bool v5Unknown = settings_.version == MqttVersion::Auto && v5_ &&
                                   (ProtocolRefused(refusal_) && refused_);
            if (v5Unknown) {
                // A 3.1.1 broker: once more in its protocol.
                v5_ = false;
                mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
                // The lock is given up before the library is called, because its callbacks may
                // want it.
                hold.unlock();
                mosquitto_disconnect(handle_);
                continue;
            }
            if (refused_) {
                // The code has to be put into words by the protocol in which it came.
                attemptError = where + " refused the connection: " +
                               (v5_ ? mosquitto_reason_string(refusal_) : mosquitto_connack_string(refusal_));
            } else if (lastError_.find("SSL") != std::string::npos ||
                       lastError_.find("verification") != std::string::npos) {
                attemptError = "refused " + where + ": its certificate did not pass the TLS check (" + lastError_ + ")";
            } else if (Clock::now() >= deadline) {
                attemptError = "no answer from " + where + " within " + std::to_string(timeoutMs) + " ms";
                if (!lastError_.empty()) attemptError += " (" + lastError_ + ")";
            } else {
                attemptError = "the connection to " + where + " ended before the broker accepted it";
                if (!lastError_.empty()) attemptError += ": " + lastError_;
            }
            hold.unlock();
            mosquitto_disconnect(handle_);
            break;
        }
        errors += (errors.empty() ? "" : "; ") + attemptError;
    }
    // No errors collected means that no broker was tried: an empty list, or no time to begin with.
    error = errors.empty() ? "no answer from the broker within " + std::to_string(timeoutMs) + " ms" : errors;
    return false;
}

// The network thread. Each turn either starts an attempt, when there is neither a connection nor
// one under way, or runs the library for up to 100 ms and then looks at what changed. A lost or
// failed connection moves on to the next broker of the list; pauses come after a full round of
// failures, 250 ms first and 500 ms from then on.
void BrokerLink::Loop() {
    std::size_t index;
    {
        std::lock_guard<std::mutex> hold(lock_);
        index = current_;
    }
    std::size_t failedInRound = 0;
    int pauseMs = 250;
    while (!stop_) {
        if (!connected_ && !attempting_) {
            std::string error;
            if (!Attempt(index, error)) {
                Log("debug", error);
                index = (index + 1) % settings_.brokers.size();
                if (++failedInRound >= settings_.brokers.size()) {
                    // Every broker of the list failed: a pause before the next round.
                    failedInRound = 0;
                    // Slept in steps of 50 ms, so that stop_ is noticed soon.
                    for (int waited = 0; waited < pauseMs && !stop_; waited += 50) usleep(50000);
                    pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
                }
                continue;
            }
        }
        const int rc = mosquitto_loop(handle_, 100, 1);
        bool lost = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (connected_) {
                // A connection that stood ends the count of failures, and the pauses start short
                // again.
                failedInRound = 0;
                pauseMs = 250;
            }
            // A broker that takes the TCP connection but sends no CONNACK would hold the loop here
            // for good; after the keepalive time, at least 5 s, the attempt is given up.
            const bool timedOut = attempting_ && Clock::now() - attemptStarted_ > std::chrono::seconds(std::max(5, settings_.keepaliveSeconds));
            if (rc != MOSQ_ERR_SUCCESS || timedOut) {
                lost = true;
                if (refused_ && settings_.version == MqttVersion::Auto && v5_ && ProtocolRefused(refusal_)) {
                    // Nothing here sets v5_ back, so later attempts use 3.1.1 with the other
                    // brokers of the list as well.
                    v5_ = false;
                    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
                }
            }
        }
        if (!lost) {
            std::vector<std::string> again;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (connected_ && !refusedSubscriptions_.empty() && Clock::now() >= retrySubscriptionsAt_) {
                    // Taken out under the lock and sent after it is released, because
                    // SendSubscriptions locks the same mutex. Topics refused again come back
                    // through OnSubscribeThunk.
                    again.swap(refusedSubscriptions_);
                }
            }
            if (!again.empty()) SendSubscriptions(again);
            continue;
        }
        if (stop_ || leaving_) {
            // Tells Disconnect, which watches connected_, that the connection has ended. The
            // thread then idles until stop_ is set and it can be joined.
            connected_ = false;
            while (!stop_) usleep(10000);
            break;
        }
        // The old value tells a connection that was lost from an attempt that failed: a loss is
        // logged and counted, and is not one of the failures of a round.
        const bool wasConnected = connected_.exchange(false);
        {
            std::lock_guard<std::mutex> hold(lock_);
            // With both flags clear the next turn starts a new attempt.
            attempting_ = false;
        }
        mosquitto_disconnect(handle_);
        if (wasConnected) {
            ++reconnections_;
            const std::string next = settings_.brokers[(index + 1) % settings_.brokers.size()].url;
            Log("warning", "lost the broker " + settings_.brokers[index].url +
                               (settings_.brokers.size() > 1 ? "; trying " + next : "; connecting again"));
        }
        if (settings_.brokers.size() > 1) {
            // After a loss the next broker is tried at once, without a pause. With two brokers,
            // losing the second leads back to the first.
            index = (index + 1) % settings_.brokers.size();
            if (!wasConnected && ++failedInRound >= settings_.brokers.size()) {
                failedInRound = 0;
                for (int waited = 0; waited < pauseMs && !stop_; waited += 50) usleep(50000);
                pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
            }
        } else {
            // A lone broker gets 100 ms after a loss and the growing pause after a failed attempt.
            for (int waited = 0; waited < (wasConnected ? 100 : pauseMs) && !stop_; waited += 50) usleep(50000);
            if (!wasConnected) pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
        }
    }
}

// Remembers the last thing sent, so that OnDisconnectThunk can name it when the broker hangs up
// right afterwards.
void BrokerLink::NoteSent(const char* what, const std::string& topic) {
    std::lock_guard<std::mutex> hold(lock_);
    lastSentWhat_ = what;
    lastSentTopic_ = topic;
    lastSentAt_ = Clock::now();
}

// Sends at QoS 1 and returns without waiting: true means the library took the message, not that
// the broker has it. The extras are MQTT 5 properties and are left out in 3.1.1.
bool BrokerLink::Publish(const std::string& topic, const std::string& payload, bool retain,
                         const PublishExtras& extras) {
    if (handle_ == nullptr) return false;
    mosquitto_property* props = nullptr;
    if (v5_) {
        if (!extras.correlation.empty()) {
            mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, extras.correlation.data(),
                                          static_cast<std::uint16_t>(extras.correlation.size()));
        }
        if (!extras.responseTopic.empty()) {
            mosquitto_property_add_string(&props, MQTT_PROP_RESPONSE_TOPIC, extras.responseTopic.c_str());
        }
        // A negative value means no expiry; 0 is sent as it is.
        if (extras.expirySeconds >= 0) {
            mosquitto_property_add_int32(&props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL,
                                         static_cast<std::uint32_t>(extras.expirySeconds));
        }
    }
    const int rc = mosquitto_publish_v5(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                        payload.data(), 1, retain, props);
    mosquitto_property_free_all(&props);
    NoteSent("a publish to", topic);
    if (rc != MOSQ_ERR_SUCCESS) return false;
    // Counted until OnPublishThunk sees the acknowledgement; Disconnect drains by this number.
    ++unacknowledged_;
    return true;
}

// False after a timeout or a stop does not prove that the message was not delivered: it stays with
// the library and its acknowledgement may still come.
bool BrokerLink::PublishAndWait(const std::string& topic, const std::string& payload, bool retain,
                                std::chrono::milliseconds timeout) {
    if (handle_ == nullptr || !connected_) return false;
    int mid = 0;
    Awaited mine;
    std::unique_lock<std::mutex> hold(ackLock_);
    // Held across the call, so that the acknowledgement (taken on the network thread)
    // finds the message id already awaited. Each waiter is woken alone.
    if (mosquitto_publish_v5(handle_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             retain, nullptr) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    ++unacknowledged_;
    awaited_[mid] = &mine;
    // The wait releases ackLock_, which OnPublishThunk needs to set done. It ends on the
    // acknowledgement, the timeout or stop_.
    mine.acknowledged.wait_for(hold, timeout, [&] { return mine.done || stop_; });
    // The map points to a variable on this stack, so the entry must go before the function
    // returns, and while the lock is held.
    awaited_.erase(mid);
    const bool ok = mine.done;
    // Released first, so that ackLock_ is not held while NoteSent takes lock_.
    hold.unlock();
    NoteSent("a publish to", topic);
    return ok;
}

// Must be called without lock_, which it takes for each packet. A packet the library does not
// accept is not tried again here; its topics go out once more with the next connection, as long as
// they are still in subscriptions_.
void BrokerLink::SendSubscriptions(const std::vector<std::string>& topics) {
    // Some brokers take only so many filters in one SUBSCRIBE.
    constexpr std::size_t kPerPacket = 64;
    // 150 topics go out as 64, 64 and 22.
    for (std::size_t start = 0; start < topics.size(); start += kPerPacket) {
        std::vector<std::string> chunk(topics.begin() + static_cast<long>(start),
                                       topics.begin() + static_cast<long>(std::min(topics.size(), start + kPerPacket)));
        std::vector<char*> raw;
        for (auto& t : chunk) raw.push_back(t.data());
        int mid = 0;
        // Held across the call, so that OnSubscribeThunk, which takes the same lock, cannot look
        // for the message id before it is noted.
        std::lock_guard<std::mutex> hold(lock_);
        if (mosquitto_subscribe_multiple(handle_, &mid, static_cast<int>(raw.size()), raw.data(), 1, 0, nullptr) ==
            MOSQ_ERR_SUCCESS) {
            lastSentWhat_ = "a subscription to";
            lastSentTopic_ = chunk.back();
            lastSentAt_ = Clock::now();
            // The order of the chunk is kept, because the broker answers with one code per filter
            // in that order. Moving it is the last step: raw points into it.
            pendingSubscriptions_[mid] = std::move(chunk);
        }
    }
}

void BrokerLink::Subscribe(const std::string& topic) {
    if (handle_ == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A topic already in the set is not sent a second time.
        if (!subscriptions_.insert(topic).second) return;
        if (!connected_) return;  // sent with the others on connection
    }
    SendSubscriptions({topic});
}

void BrokerLink::Unsubscribe(const std::string& topic) {
    if (handle_ == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Out of the set first: a refusal still on its way is then ignored, and a new connection
        // does not ask for the topic again.
        if (subscriptions_.erase(topic) == 0) return;
    }
    mosquitto_unsubscribe(handle_, nullptr, topic.c_str());
}

// Leaves in steps: drain what is unacknowledged, send the DISCONNECT, stop the thread, join it. A
// second call finds no thread to join and does no harm. It must not be called from a handler
// running on the network thread, which cannot join itself.
void BrokerLink::Disconnect(std::chrono::milliseconds drain) {
    if (handle_ == nullptr) return;
    if (thread_.joinable() && !leaving_) {
        // Messages beyond the broker's window wait in the library until earlier ones are
        // acknowledged; a DISCONNECT queued now would go out ahead of them.
        const auto until = Clock::now() + drain;
        while (connected_ && unacknowledged_.load() > 0 && Clock::now() < until) usleep(2000);
    }
    // Set before the library is told, so that Loop does not reconnect and OnDisconnectThunk does
    // not warn about an end we asked for.
    leaving_ = true;
    if (thread_.joinable()) {
        mosquitto_disconnect(handle_);
        // Lets the DISCONNECT out before the thread stops.
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        while (connected_ && Clock::now() < until) usleep(10000);
        // Only now, since Loop stops running the library as soon as it sees stop_.
        stop_ = true;
        WakeAwaited();
        thread_.join();
    }
    // Also reached when no thread was started.
    stop_ = true;
    WakeAwaited();
    connected_ = false;
}

// Call it after stop_ is set, which is what the waiters test. Taking ackLock_ makes sure that a
// waiter which has just tested stop_ is already asleep, and so gets the notification.
void BrokerLink::WakeAwaited() {
    changed_.notify_all();
    std::lock_guard<std::mutex> hold(ackLock_);
    for (auto& [mid, waiter] : awaited_) waiter->acknowledged.notify_one();
}

// Runs for acceptance and refusal alike. A refusal is just recorded; Connect or Loop decides what
// follows from it.
void BrokerLink::OnConnectThunk(mosquitto*, void* self, int rc, int, const mosquitto_property*) {
    auto* link = static_cast<BrokerLink*>(self);
    std::vector<std::string> topics;
    {
        std::lock_guard<std::mutex> hold(link->lock_);
        link->attempting_ = false;
        if (rc != 0) {
            link->refused_ = true;
            link->refusal_ = rc;
            link->changed_.notify_all();
            return;
        }
        link->everConnected_ = true;
        // Answers to the old connection's requests will not come any more, and the refused topics
        // are asked for again with the rest.
        link->pendingSubscriptions_.clear();
        link->refusedSubscriptions_.clear();
        // Copied, because SendSubscriptions takes lock_ and so has to be called outside this
        // block.
        topics.assign(link->subscriptions_.begin(), link->subscriptions_.end());
    }
    link->Heard();
    link->connected_ = true;
    // A session the broker kept may hold them already; asking again is harmless.
    link->SendSubscriptions(topics);
    // The subscriptions have been sent by now but not yet granted.
    if (link->onConnect_) link->onConnect_();
    link->changed_.notify_all();
}

// Finds a likely reason for a connection that ended unasked; with none it stays silent, and Loop
// logs the loss itself.
void BrokerLink::OnDisconnectThunk(mosquitto*, void* self, int rc, const mosquitto_property*) {
    auto* link = static_cast<BrokerLink*>(self);
    std::string why;
    {
        std::lock_guard<std::mutex> hold(link->lock_);
        if (link->stop_ || link->leaving_ || rc == 0) return;
        if (rc == MQTT_RC_SESSION_TAKEN_OVER) {
            why = "the broker says another client connected with the client id " + link->settings_.clientId +
                  " (a second program with the same --id or --client-id?)";
        } else if (link->connected_ && Clock::now() - link->lastSentAt_ < std::chrono::seconds(1)) {
            why = "the broker dropped the connection right after " + link->lastSentWhat_ + " " +
                  link->lastSentTopic_ + ": a topic it does not accept, or it could not store the message";
            if (link->settings_.topicNames == TopicNames::Dotted) {
                why += " (NATS refuses \".\" in a topic level: --topic-names underscored)";
            }
        }
    }
    // Logged after the lock is released, so the log handler may call back into the link.
    if (!why.empty()) link->Log("warning", why);
}

void BrokerLink::OnMessageThunk(mosquitto*, void* self, const mosquitto_message* message,
                                const mosquitto_property* props) {
    auto* link = static_cast<BrokerLink*>(self);
    link->Heard();
    if (!link->onMessage_ || message->topic == nullptr) return;
    // Copied with its length, so zero bytes in the payload survive; an empty message has a null
    // pointer and gives an empty string.
    const std::string payload(static_cast<const char*>(message->payload),
                              message->payload == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen));
    MessageProperties p;
    p.retained = message->retain;
    if (props != nullptr) {
        char* text = nullptr;
        if (mosquitto_property_read_string(props, MQTT_PROP_RESPONSE_TOPIC, &text, false) != nullptr && text) {
            p.responseTopic = text;
        }
        // The library allocates what it reads out and leaves it to the caller to free; freeing
        // null does nothing.
        free(text);
        void* data = nullptr;
        std::uint16_t length = 0;
        if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &data, &length, false) != nullptr &&
            data) {
            p.correlation.assign(static_cast<const char*>(data), length);
        }
        free(data);
        std::uint32_t expiry = 0;
        if (mosquitto_property_read_int32(props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false) != nullptr) {
            p.expirySeconds = static_cast<int>(expiry);
        }
    }
    // No lock is held here, so the handler may publish or subscribe.
    link->onMessage_(message->topic, payload, p);
}

void BrokerLink::OnPublishThunk(mosquitto*, void* self, int mid, int, const mosquitto_property*) {
    auto* link = static_cast<BrokerLink*>(self);
    link->Heard();
    // Covers messages of both Publish and PublishAndWait; only the latter have an entry in
    // awaited_, and one that timed out has it no longer.
    --link->unacknowledged_;
    std::lock_guard<std::mutex> hold(link->ackLock_);
    const auto waiter = link->awaited_.find(mid);
    if (waiter != link->awaited_.end()) {
        waiter->second->done = true;
        // Notified with ackLock_ held: the waiter cannot return, and destroy the condition
        // variable on its stack, until the lock is free.
        waiter->second->acknowledged.notify_one();
    }
}

void BrokerLink::OnSubscribeThunk(mosquitto*, void* self, int mid, int count, const int* granted,
                                  const mosquitto_property*) {
    auto* link = static_cast<BrokerLink*>(self);
    link->Heard();
    std::vector<std::pair<std::string, int>> refused;
    {
        std::lock_guard<std::mutex> hold(link->lock_);
        const auto it = link->pendingSubscriptions_.find(mid);
        // An id that is not noted belongs to a request dropped when a new connection began.
        if (it == link->pendingSubscriptions_.end()) return;
        for (int i = 0; i < count && i < static_cast<int>(it->second.size()); ++i) {
            // 0..2 are the granted QoS; 0x80 and above a refusal (MQTT 5: its reason).
            if (granted[i] < 0x80) continue;
            const std::string& topic = it->second[static_cast<std::size_t>(i)];
            // Unsubscribed in the meantime, so it is not asked for again.
            if (link->subscriptions_.count(topic) == 0) continue;
            refused.emplace_back(topic, granted[i]);
            link->refusedSubscriptions_.push_back(topic);
        }
        link->pendingSubscriptions_.erase(it);
        // Loop sends them again once this time has come, if the connection still stands.
        if (!refused.empty()) link->retrySubscriptionsAt_ = Clock::now() + std::chrono::seconds(1);
    }
    for (const auto& [topic, code] : refused) {
        link->Log("warning", "the broker refused the subscription to " + topic + " (code " + std::to_string(code) +
                                 "); asking again in 1 s");
    }
}

void BrokerLink::OnLogThunk(mosquitto*, void* self, int level, const char* text) {
    // Tested before the lock is taken: SendSubscriptions calls the library with lock_ held, and a
    // debug line logged within that call would otherwise lock the same mutex twice.
    if (!(level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) || text == nullptr) return;
    auto* link = static_cast<BrokerLink*>(self);
    std::lock_guard<std::mutex> hold(link->lock_);
    // The first error of an attempt says why; those after it are its consequences.
    if (!link->attempting_ || !link->lastError_.empty()) return;
    link->lastError_ = text;
}

}  // namespace tavexgw
