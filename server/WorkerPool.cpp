/*
 * Submit appends to one mutex-guarded queue and wakes one sleeping thread; the threads pop from
 * its front and run each task with the mutex released, so tasks can overlap.
 */
#include "WorkerPool.h"

#include <algorithm>

namespace grubtide::server {

WorkerPool::WorkerPool(unsigned threads) {
    const unsigned count = std::max(1u, threads);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::Submit(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::Run() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // Stopping alone does not end a thread: with two tasks left at stop, the wait passes
            // at once, both are still popped, and the empty queue then ends the loop.
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) {
                return;  // stopping and drained
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace grubtide::server
