// SPDX-License-Identifier: Apache-2.0
// A fixed set of threads taking jobs in arrival order, so that a slow card holds up
// only the worker talking to it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavexgw {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Finishes the jobs already queued, then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted so far has finished.
    void Drain();

private:
    void Work();

    std::mutex lock_;
    std::condition_variable ready_;
    std::condition_variable idle_;
    int running_ = 0;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tavexgw
