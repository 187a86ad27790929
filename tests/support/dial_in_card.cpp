// SPDX-License-Identifier: Apache-2.0
#include "support/dial_in_card.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>

namespace tavex::test {
namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

DialInCard::DialInCard(std::string ip) : ip_(std::move(ip)), address_(ParseIpv4(ip_)) {
    if (address_ == 0) throw std::invalid_argument("not an IPv4 address: " + ip_);
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

DialInCard::~DialInCard() {
    StopAnswering();
    if (stop_ >= 0) close(stop_);
}

Dialled DialInCard::Connect(std::uint16_t port) { return connection_.Dial(address_, address_, port, kWaitMs); }

bool DialInCard::Join(std::uint16_t port, bool answerGreeting) {
    greeting_.clear();
    const auto connectDeadline = NowMs() + kWaitMs;
    while (Connect(port) != Dialled::Connected) {
        if (NowMs() >= connectDeadline) return false;
        usleep(1000);  // the server is not listening yet
    }
    // Exactly the greeting: what follows it is the first frame's.
    greeting_.resize(kGreetingSize);
    std::size_t got = 0;
    const auto deadline = NowMs() + kWaitMs;
    while (!connection_.greeted()) {
        const int left = static_cast<int>(std::max<std::int64_t>(deadline - NowMs(), 0));
        std::size_t n = 0;
        if (left == 0 ||
            connection_.Receive(greeting_.data() + got, connection_.greetingMissing(), n, left) != Received::Data) {
            break;
        }
        connection_.TakeGreeting(n);
        got += n;
    }
    greeting_.resize(got);
    if (!connection_.greeted()) return false;
    if (answerGreeting) Send(AcceptedAnswer());
    return true;
}

Bytes DialInCard::Read(std::size_t count, int timeoutMs) {
    Bytes bytes(count);
    std::size_t got = 0;
    const auto deadline = NowMs() + timeoutMs;
    while (got < count) {
        const auto left = static_cast<int>(deadline - NowMs());
        std::size_t n = 0;
        if (left <= 0 || connection_.Receive(bytes.data() + got, count - got, n, left) != Received::Data) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

void DialInCard::Send(const Bytes& bytes) { connection_.Send(bytes, kWaitMs); }

void DialInCard::HangUp() { connection_.Close(); }

bool DialInCard::SeesEndOfConnection(int timeoutMs) {
    std::uint8_t buffer[1024];
    const auto deadline = NowMs() + timeoutMs;
    for (;;) {
        const auto left = static_cast<int>(deadline - NowMs());
        if (left <= 0) return false;
        std::size_t n = 0;
        switch (connection_.Receive(buffer, sizeof buffer, n, left)) {
            case Received::Closed:
            case Received::Failed:
                return true;
            case Received::TimedOut:
                return false;
            case Received::Data:
                break;
        }
    }
}

void DialInCard::AnswerFrames(Script script, int lateMs) { Answer(std::move(script), lateMs, -1); }

void DialInCard::AnswerFrames(int delayMs) {
    AnswerFrames([](int) { return CardAnswer::Late; }, delayMs);
}

void DialInCard::AnswerNextFrame() {
    Answer([](int) { return CardAnswer::AtOnce; }, 0, 1);
}

void DialInCard::WaitAnswered() {
    if (answering_.joinable()) answering_.join();
}

void DialInCard::StopAnswering() {
    if (!answering_.joinable()) return;
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) != sizeof one) return;
    answering_.join();
    std::uint64_t reset;
    if (read(stop_, &reset, sizeof reset) != sizeof reset) return;
}

std::vector<Bytes> DialInCard::Frames() {
    std::lock_guard<std::mutex> lock(framesLock_);
    return frames_;
}

std::vector<std::int64_t> DialInCard::Arrivals() {
    std::lock_guard<std::mutex> lock(framesLock_);
    return arrivals_;
}

void DialInCard::Answer(Script script, int lateMs, int frameLimit) {
    StopAnswering();
    answering_ =
        std::thread([this, script = std::move(script), lateMs, frameLimit] { Serve(script, lateMs, frameLimit); });
}

void DialInCard::Serve(const Script& script, int lateMs, int frameLimit) {
    std::deque<std::int64_t> lateDue;
    std::uint8_t buffer[3000];
    int frame = 0;
    // A card told to answer a number of frames gives up when none comes in time.
    const auto giveUp = NowMs() + kWaitMs;
    for (;;) {
        const auto now = NowMs();
        while (!lateDue.empty() && lateDue.front() <= now) {
            Send(AcceptedAnswer());
            lateDue.pop_front();
        }
        const bool limited = frameLimit >= 0;
        if (limited && frame >= frameLimit && lateDue.empty()) return;
        std::int64_t wait = lateDue.empty() ? -1 : lateDue.front() - now;
        if (limited && frame < frameLimit) {
            if (now >= giveUp) return;
            wait = wait < 0 ? giveUp - now : std::min(wait, giveUp - now);
        }
        pollfd waits[2] = {{connection_.fd(), POLLIN, 0}, {stop_, POLLIN, 0}};
        if (poll(waits, 2, static_cast<int>(wait)) <= 0) continue;
        if (waits[1].revents != 0) return;
        std::size_t n = 0;
        const Received received = connection_.Receive(buffer, sizeof buffer, n, 0);
        if (received == Received::TimedOut) continue;
        if (received != Received::Data) return;
        const auto arrived = NowMs();
        {
            std::lock_guard<std::mutex> lock(framesLock_);
            frames_.emplace_back(buffer, buffer + n);
            arrivals_.push_back(arrived);
        }
        switch (script(frame++)) {
            case CardAnswer::AtOnce:
                Send(AcceptedAnswer());
                break;
            case CardAnswer::Late:
                lateDue.push_back(arrived + lateMs);
                break;
            case CardAnswer::Twice:
                Send(AcceptedAnswer());
                Send(AcceptedAnswer());
                break;
            case CardAnswer::InPieces: {
                const Bytes& answer = AcceptedAnswer();
                Send(Bytes(answer.begin(), answer.begin() + 5));
                usleep(5000);
                Send(Bytes(answer.begin() + 5, answer.end()));
                break;
            }
            case CardAnswer::Never:
                break;
        }
    }
}

}  // namespace tavex::test
