// SPDX-License-Identifier: Apache-2.0
// A fake card on the far end of a pseudo-terminal: the library opens the slave side
// (mapped to a COM port number), the card reads frames from the master side and
// answers as told.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_card.h"

namespace tavex::test {

class PtyCard {
public:
    // Maps COM<comPort> to the new pseudo-terminal's slave device.
    PtyCard(int comPort, ReplyPolicy policy = NeverReply());
    ~PtyCard();

    const std::string& SlavePath() const { return slavePath_; }
    void SetPolicy(ReplyPolicy policy);
    // Reply written in two pieces with a pause between them.
    void SetSplitReply(int gapMs) { splitGapMs_ = gapMs; }
    std::vector<Bytes> Frames();
    bool WaitForFrames(std::size_t count, int timeoutMs = 2000);

private:
    void Serve();

    int comPort_;
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the slave side alive while the library reopens it
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    std::atomic<int> splitGapMs_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Bytes> frames_;
    ReplyPolicy policy_;
    std::thread thread_;
};

// Length of the frame at the start of `pending` (standard or FE-prefixed RS485 form), or
// 0 while its header is incomplete.
std::size_t FrameLengthAtStart(const Bytes& pending);

}  // namespace tavex::test
