// SPDX-License-Identifier: Apache-2.0
#include "support/pty_card.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "core/com_port_map.h"

namespace tavex::test {

// Standard frames carry their total length little-endian at offset 4. The other form has a
// big-endian count at offset 2 that leaves out 2 bytes: 00 0A there means 12 in all.
std::size_t FrameLengthAtStart(const Bytes& pending) {
    if (pending.size() < 4) return 0;
    if (pending[0] == 0xFE && pending[3] == 0x89) {
        if (pending.size() < 8) return 0;
        return pending[4] | (pending[5] << 8) | (pending[6] << 16) | (static_cast<std::size_t>(pending[7]) << 24);
    }
    return static_cast<std::size_t>((pending[2] << 8) | pending[3]) + 2;
}

PtyCard::PtyCard(int comPort, ReplyPolicy policy) : comPort_(comPort), policy_(std::move(policy)) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(master_, &raw);
    // Without raw mode the terminal layer would echo bytes, translate carriage returns and hold
    // input back until a line end, which ruins binary frames.
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    slavePath_ = name;
    // The library takes the slave exclusively when it opens it; our own descriptor was
    // opened before and only keeps the pair from hanging up between reopenings.
    slaveKeeper_ = slave;
    MapComPortTo(comPort, slavePath_);
    thread_ = std::thread([this] { Serve(); });
}

PtyCard::~PtyCard() {
    stop_ = true;
    thread_.join();
    MapComPortTo(comPort_, "");
    ::close(master_);
    ::close(slaveKeeper_);
}

void PtyCard::SetPolicy(ReplyPolicy policy) {
    std::lock_guard<std::mutex> lock(lock_);
    policy_ = std::move(policy);
}

void PtyCard::Serve() {
    Bytes pending;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        pending.insert(pending.end(), buffer, buffer + n);
        // One read can complete several frames, so keep cutting until the header or body of the
        // next one is incomplete.
        for (;;) {
            const std::size_t length = FrameLengthAtStart(pending);
            if (length == 0 || pending.size() < length) break;
            Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            std::optional<Bytes> reply;
            {
                // The policy runs under the mutex and must not call Frames, WaitForFrames or
                // SetPolicy on this card.
                std::lock_guard<std::mutex> lock(lock_);
                frames_.push_back(frame);
                reply = policy_(frame);
            }
            changed_.notify_all();
            if (!reply) continue;
            // Read afresh for each reply, so a test can change the gap while the card runs.
            // Replies of 4 bytes or fewer are never split.
            const int gap = splitGapMs_.load();
            if (gap > 0 && reply->size() > 4) {
                (void)!write(master_, reply->data(), 4);
                usleep(static_cast<useconds_t>(gap) * 1000);
                (void)!write(master_, reply->data() + 4, reply->size() - 4);
            } else {
                (void)!write(master_, reply->data(), reply->size());
            }
        }
    }
}

std::vector<Bytes> PtyCard::Frames() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
}

bool PtyCard::WaitForFrames(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

}  // namespace tavex::test
