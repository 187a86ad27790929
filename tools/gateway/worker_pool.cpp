// SPDX-License-Identifier: Apache-2.0
#include "worker_pool.h"

namespace tavexgw {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that a worker about to sleep cannot miss the wake-up.
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void WorkerPool::Drain() {
    std::unique_lock<std::mutex> hold(lock_);
    // An empty queue is not enough, as a job taken from it may still run. A job that calls Drain
    // would wait for itself.
    idle_.wait(hold, [this] { return jobs_.empty() && running_ == 0; });
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            ready_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            // An empty queue here means stopping; while jobs remain, workers carry on even then.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock as the pop, so Drain cannot see the job in neither
            // place.
            ++running_;
        }
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the worker.
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (--running_ == 0 && jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace tavexgw
