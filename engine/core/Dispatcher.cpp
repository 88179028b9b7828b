/*
 * Collects callables under a lock and calls them after releasing it, so running work can post more
 * without blocking on the mutex.
 */
#include "engine/core/Dispatcher.h"

namespace engine {

void Dispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
}

void Dispatcher::RunPending() {
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) {
            return;
        }
        running_.swap(posted_);
    }
    for (auto& work : running_) {
        work();
    }
    running_.clear();
}

}  // namespace engine
