/*
 * Runs posted closures on one thread that shares a State with its ServiceWorker. Post queues under
 * the mutex and signals wake; the thread pops a task, runs it unlocked and signals idle, which
 * WaitIdle waits for. Shutdown sets a flag, and the thread leaves its loop once the queue is empty
 * as well.
 */
#include "ServiceWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace grubtide::services {

// Shared with the thread, so a detached thread never touches a destroyed worker.
struct ServiceWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    int running = 0;  // tasks taken off the queue and not yet finished
    bool stopping = false;
};

ServiceWorker::ServiceWorker() : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_] {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
                // An empty queue gets past the wait only when stopping is set, so tasks queued
                // before Shutdown still run.
                if (state->tasks.empty()) {
                    return;
                }
                task = std::move(state->tasks.front());
                state->tasks.pop_front();
                // Raised under the same lock as the pop; otherwise WaitIdle could see an empty
                // queue and no running task in between.
                ++state->running;
            }
            task();
            task = nullptr;  // a task's captures die here, on this thread, before the next one
            {
                const std::lock_guard lock(state->mutex);
                --state->running;
            }
            state->idle.notify_all();
        }
    });
}

ServiceWorker::~ServiceWorker() {
    Shutdown();
}

bool ServiceWorker::Post(std::function<void()> task) {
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

void ServiceWorker::Shutdown() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    // A second call, such as the destructor after an explicit Shutdown, ends here; joining again
    // would throw.
    if (!thread_.joinable()) {
        return;
    }
    if (IsWorkerThread()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

bool ServiceWorker::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout,
                                 [&] { return state_->tasks.empty() && state_->running == 0; });
}

bool ServiceWorker::IsWorkerThread() const {
    // After a detach thread_ no longer carries the worker's id, so this gives false even on that
    // thread.
    return std::this_thread::get_id() == thread_.get_id();
}

}  // namespace grubtide::services
