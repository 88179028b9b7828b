// A fixed set of threads running submitted tasks in order of submission.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace grubtide::server {

class WorkerPool {
public:
    // Starts `threads` threads (at least one).
    explicit WorkerPool(unsigned threads);
    // Runs every task already submitted, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task`; any thread may call this. A task must not throw.
    void Submit(std::function<void()> task);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace grubtide::server
