/*
 * Runs posted tasks on a fixed set of threads that share one locked state block. Post appends a
 * task and wakes a thread, which takes the oldest one, runs it unlocked and then signals idle.
 * Shutdown closes the queue to new tasks, but threads leave only once it is empty. With several
 * threads tasks start in posting order but may overlap and finish in another.
 */
#include "base/WorkerQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace base {

void RunPendingWork() {}

struct WorkerQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    int running = 0;  // tasks taken off the queue and not yet finished
    bool stopping = false;
};

WorkerQueue::WorkerQueue(unsigned threads) : state_(std::make_shared<State>()) {
    const unsigned count = std::max(1u, threads);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        // The thread holds its own reference to the state and never touches the queue object,
        // which may be destroyed while a detached thread still drains tasks.
        threads_.emplace_back([state = state_] {
            while (true) {
                std::function<void()> task;
                {
                    std::unique_lock lock(state->mutex);
                    state->wake.wait(lock,
                                     [&] { return state->stopping || !state->tasks.empty(); });
                    if (state->tasks.empty()) {
                        return;  // stopping and drained
                    }
                    task = std::move(state->tasks.front());
                    state->tasks.pop_front();
                    // Raised under the same lock as the pop, so WaitIdle cannot see an empty queue
                    // and a zero count while a task is in hand.
                    ++state->running;
                }
                // Runs without the lock, so a task may itself call Post.
                task();
                task = nullptr;  // a task's captures die here, on this thread, before the next
                {
                    const std::lock_guard lock(state->mutex);
                    --state->running;
                }
                state->idle.notify_all();
            }
        });
    }
}

WorkerQueue::~WorkerQueue() {
    Shutdown();
}

bool WorkerQueue::Post(std::function<void()> task) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->stopping) {
            return false;
        }
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
    return true;
}

void WorkerQueue::Shutdown() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    for (std::thread& thread : threads_) {
        // Threads joined or detached earlier are skipped, so the destructor can follow an explicit
        // Shutdown.
        if (!thread.joinable()) {
            continue;
        }
        // A thread cannot join itself, so a worker that gets here is let go and ends after
        // draining the queue.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

bool WorkerQueue::IsWorkerThread() const {
    return std::any_of(threads_.begin(), threads_.end(), [](const std::thread& thread) {
        return thread.get_id() == std::this_thread::get_id();
    });
}

bool WorkerQueue::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout,
                                 [&] { return state_->tasks.empty() && state_->running == 0; });
}

}  // namespace base
