#include "ServiceWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace grubtide::services {

// Shared with the thread, so a detached thread never touches a destroyed worker.
struct ServiceWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
};

ServiceWorker::ServiceWorker() : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_] {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
                if (state->tasks.empty()) {
                    return;
                }
                task = std::move(state->tasks.front());
                state->tasks.pop_front();
            }
            task();
            task = nullptr;  // a task's captures die here, on this thread, before the next one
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
    if (!thread_.joinable()) {
        return;
    }
    if (IsWorkerThread()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

bool ServiceWorker::IsWorkerThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

}  // namespace grubtide::services
