/*
 * Keeps each key's waiting tasks in `keys_` and the turn order in `order_`, both under `mutex_`.
 * Post files a task and wakes one worker; each worker loops in Work, picks through TakeNext and
 * runs the task with the lock released. A key is in `order_` exactly while it has work, so an
 * empty order means nothing waits.
 */
#include "FairQueue.h"

#include <algorithm>

namespace grubtide::server {

FairQueue::FairQueue(unsigned threads, std::size_t perKey)
    : perKey_(std::max<std::size_t>(1, perKey)) {
    const unsigned count = std::max(1u, threads);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

FairQueue::~FairQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

FairQueue::Posted FairQueue::Post(const std::string& key, const std::string& subkey,
                                  std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        const auto [found, added] = keys_.try_emplace(key);
        Key& entry = found->second;
        // A key seen for the first time has 0 waiting and `perKey_` is at least 1, so a refusal
        // never leaves an empty entry behind.
        if (entry.waiting >= perKey_) {
            return Posted::kKeyFull;
        }
        if (added) {
            entry.since = ++clock_;
        } else {
            // The set sorts by these values, so the old tuple must go before `waiting` changes;
            // `since` stays, as posting is no turn.
            order_.erase({entry.waiting, entry.since, key});
        }
        // A key has at most perKey subkeys with work, so the search stays short.
        auto turn = std::find_if(entry.turns.begin(), entry.turns.end(),
                                 [&](const Subkey& t) { return t.name == subkey; });
        if (turn == entry.turns.end()) {
            entry.turns.push_back({subkey, {}});
            turn = entry.turns.end() - 1;
        }
        turn->tasks.push_back(std::move(task));
        ++entry.waiting;
        order_.insert({entry.waiting, entry.since, key});
    }
    wake_.notify_one();
    return Posted::kQueued;
}

std::function<void()> FairQueue::TakeNext() {
    const std::string key = std::get<2>(*order_.begin());
    order_.erase(order_.begin());
    Key& entry = keys_.at(key);
    Subkey& turn = entry.turns.front();
    std::function<void()> task = std::move(turn.tasks.front());
    turn.tasks.pop_front();
    if (!turn.tasks.empty()) {
        // Pushing to a deque keeps references valid, so `turn` may be moved from its own front;
        // the emptied front is popped next.
        entry.turns.push_back(std::move(turn));
    }
    entry.turns.pop_front();
    if (--entry.waiting == 0) {
        keys_.erase(key);  // a client with nothing waiting leaves no state behind
    } else {
        entry.since = ++clock_;
        order_.insert({entry.waiting, entry.since, key});
    }
    return task;
}

void FairQueue::Work() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // Stopping alone does not end a worker: it goes on taking tasks until the order is
            // empty.
            wake_.wait(lock, [&] { return stopping_ || !order_.empty(); });
            if (order_.empty()) {
                return;  // stopping and drained
            }
            task = TakeNext();
        }
        task();
    }
}

}  // namespace grubtide::server
