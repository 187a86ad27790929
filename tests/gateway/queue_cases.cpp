// SPDX-License-Identifier: Apache-2.0
// The per-card queues on their own: one command at a time per card, cards served in
// turn, a bound per card, expiry, and a stop that answers what waits.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "card_queues.h"

namespace tavexgw {
namespace {

using Clock = std::chrono::steady_clock;

// Runs that block until let go, and a record of what was run and refused.
class Recorder {
public:
    void Run(const std::string& card, QueuedCommand& c) {
        std::unique_lock<std::mutex> hold(lock_);
        ran_.push_back(card + ":" + c.message.id);
        if (++running_[card] > 1) overlapped_ = true;
        changed_.notify_all();
        changed_.wait(hold, [&] { return released_ > 0 || free_; });
        if (!free_) --released_;
        --running_[card];
    }
    void Refuse(const std::string& card, QueuedCommand& c, const char* name) {
        std::lock_guard<std::mutex> hold(lock_);
        refused_.push_back(card + ":" + c.message.id + ":" + name);
        changed_.notify_all();
    }
    void Release(int n = 1) {
        std::lock_guard<std::mutex> hold(lock_);
        released_ += n;
        changed_.notify_all();
    }
    void Free() {
        std::lock_guard<std::mutex> hold(lock_);
        free_ = true;
        changed_.notify_all();
    }
    bool WaitRan(std::size_t n) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return ran_.size() >= n; });
    }
    bool WaitRefused(std::size_t n) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return refused_.size() >= n; });
    }
    std::vector<std::string> ran() {
        std::lock_guard<std::mutex> hold(lock_);
        return ran_;
    }
    std::vector<std::string> refused() {
        std::lock_guard<std::mutex> hold(lock_);
        return refused_;
    }
    bool overlapped() {
        std::lock_guard<std::mutex> hold(lock_);
        return overlapped_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> ran_;
    std::vector<std::string> refused_;
    std::map<std::string, int> running_;
    int released_ = 0;
    bool free_ = false;
    bool overlapped_ = false;
};

QueuedCommand Command(const std::string& id, Clock::duration life = std::chrono::hours(1)) {
    QueuedCommand c;
    c.message.id = id;
    c.received = Clock::now();
    c.expires = c.received + life;
    return c;
}

struct QueuesTest : ::testing::Test {
    std::unique_ptr<CardQueues> Make(int workers, std::size_t perCard) {
        return std::make_unique<CardQueues>(
            workers, perCard, [this](const std::string& card, QueuedCommand& c) { recorder.Run(card, c); },
            [this](const std::string& card, QueuedCommand& c, const char* name) { recorder.Refuse(card, c, name); });
    }
    void TearDown() override { recorder.Free(); }
    Recorder recorder;
};

TEST_F(QueuesTest, ABusyCardHoldsUpNoOtherAndRunsOneAtATime) {
    auto queues = Make(2, 100);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(queues->Add("A", Command("a" + std::to_string(i))), CardQueues::Offer::Queued);
    ASSERT_TRUE(recorder.WaitRan(1));
    // A's first command holds one worker; B gets the other at once, ahead of A's 19.
    ASSERT_EQ(queues->Add("B", Command("b0")), CardQueues::Offer::Queued);
    ASSERT_TRUE(recorder.WaitRan(2));
    EXPECT_EQ(recorder.ran()[1], "B:b0");
    EXPECT_EQ(queues->Waiting(), 19u);
    EXPECT_EQ(queues->DeepestQueue(), 19u);
    recorder.Free();
    ASSERT_TRUE(recorder.WaitRan(21));
    EXPECT_FALSE(recorder.overlapped());  // never two at once for one card
    const auto ran = recorder.ran();
    std::vector<std::string> a;
    for (const auto& r : ran) {
        if (r[0] == 'A') a.push_back(r);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i], "A:a" + std::to_string(i));  // in arrival order
}

TEST_F(QueuesTest, CardsTakeTurnsWhenWorkersAreFewer) {
    auto queues = Make(1, 100);
    ASSERT_EQ(queues->Add("A", Command("a0")), CardQueues::Offer::Queued);
    ASSERT_TRUE(recorder.WaitRan(1));
    for (int i = 1; i < 4; ++i) queues->Add("A", Command("a" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) queues->Add("B", Command("b" + std::to_string(i)));
    recorder.Free();
    ASSERT_TRUE(recorder.WaitRan(7));
    // B waited while a0 ran: its turn comes before A's next.
    EXPECT_EQ(recorder.ran(), (std::vector<std::string>{"A:a0", "B:b0", "A:a1", "B:b1", "A:a2", "B:b2", "A:a3"}));
}

TEST_F(QueuesTest, AFullQueueIsBusyAnExpiredCommandIsAnsweredNotRun) {
    auto queues = Make(4, 2);
    ASSERT_EQ(queues->Add("A", Command("a0")), CardQueues::Offer::Queued);
    ASSERT_TRUE(recorder.WaitRan(1));
    EXPECT_EQ(queues->Add("A", Command("a1", std::chrono::milliseconds(1))), CardQueues::Offer::Queued);
    EXPECT_EQ(queues->Add("A", Command("a2")), CardQueues::Offer::Queued);
    EXPECT_EQ(queues->Add("A", Command("a3")), CardQueues::Offer::Busy);
    EXPECT_EQ(queues->Add("B", Command("b0")), CardQueues::Offer::Queued);  // the bound is per card
    // a1's millisecond passes (time itself, not a wait for another thread).
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queues->ExpireOverdue();
    ASSERT_TRUE(recorder.WaitRefused(1));
    EXPECT_EQ(recorder.refused(), (std::vector<std::string>{"A:a1:expired"}));
    recorder.Free();
    ASSERT_TRUE(recorder.WaitRan(3));
    EXPECT_EQ(recorder.ran().size(), 3u);  // a0, b0, a2; never a1
}

TEST_F(QueuesTest, AClosedCardWaitsUntilOpenedAndDrainingAnswersNothing) {
    auto queues = Make(2, 10);
    queues->Close("A");
    queues->Add("A", Command("a0"));
    queues->Add("A", Command("a1"));
    queues->Add("B", Command("b0"));
    ASSERT_TRUE(recorder.WaitRan(1));
    EXPECT_EQ(recorder.ran(), (std::vector<std::string>{"B:b0"}));
    queues->Open("A");
    ASSERT_TRUE(recorder.WaitRan(2));
    const auto drained = queues->Drain("A");
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0].message.id, "a1");
    recorder.Free();
}

TEST_F(QueuesTest, StopAnswersEveryWaitingCommandAndTakesNoMore) {
    auto queues = Make(1, 100000);
    queues->Add("A", Command("running"));
    ASSERT_TRUE(recorder.WaitRan(1));
    for (int i = 0; i < 50000; ++i) queues->Add("C" + std::to_string(i % 500), Command(std::to_string(i)));
    // The running one finishes within the grace, once every waiting one is answered (so
    // the one worker cannot take another before the stop).
    std::thread finish([&] {
        recorder.WaitRefused(50000);
        recorder.Release();
    });
    queues->Stop(std::chrono::seconds(60));
    finish.join();
    EXPECT_EQ(recorder.refused().size(), 50000u);
    EXPECT_EQ(recorder.ran().size(), 1u);
    EXPECT_EQ(queues->Add("A", Command("late")), CardQueues::Offer::Stopped);
    queues->Join();
}

}  // namespace
}  // namespace tavexgw
