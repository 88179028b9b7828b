// WorkerQueue for builds without threads (the browser build: threads there would need
// SharedArrayBuffer, which only specially configured hosts allow).
//
// Every queue's tasks wait in one process-wide list, in the order they were posted, and run on
// the caller's thread at RunPendingWork() (the browser's frame loop calls it after each frame),
// inside WaitIdle() and inside Shutdown(). Never inside Post: a completion handler still runs
// later than the call that started its operation, as with a thread. One task runs at a time;
// while a task runs, the tasks of other queues may run inside a WaitIdle it makes, its own
// queue's never (a queue's tasks stay in order).
#include <deque>
#include <memory>
#include <utility>

#include "base/WorkerQueue.h"

namespace base {

namespace {

struct QueueCounts {
    int queued = 0;
    int running = 0;
    bool stopping = false;
};

struct PendingTask {
    std::shared_ptr<QueueCounts> owner;  // kept alive until its task has run
    std::function<void()> task;
};

std::deque<PendingTask>& Pending() {
    static std::deque<PendingTask> pending;
    return pending;
}

// Runs the first pending task whose queue is not running one; false when there is none.
bool RunNextTask() {
    auto& pending = Pending();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->owner->running > 0) {
            continue;
        }
        PendingTask next = std::move(*it);
        pending.erase(it);
        --next.owner->queued;
        ++next.owner->running;
        next.task();
        next.task = nullptr;  // its captures die before the next task runs
        --next.owner->running;
        return true;
    }
    return false;
}

// Runs tasks until `state` has none queued or running, or no task can run.
bool Drain(const QueueCounts& state) {
    while (state.queued > 0 || state.running > 0) {
        if (state.running > 0 || !RunNextTask()) {
            return false;
        }
    }
    return true;
}

}  // namespace

struct WorkerQueue::State : QueueCounts {};

void RunPendingWork() {
    while (RunNextTask()) {
    }
}

WorkerQueue::WorkerQueue(unsigned /*threads*/) : state_(std::make_shared<State>()) {}

WorkerQueue::~WorkerQueue() {
    Shutdown();
}

bool WorkerQueue::Post(std::function<void()> task) {
    if (state_->stopping) {
        return false;
    }
    Pending().push_back({state_, std::move(task)});
    ++state_->queued;
    return true;
}

void WorkerQueue::Shutdown() {
    state_->stopping = true;
    // From one of its own tasks the queue cannot finish here; its tasks still run later.
    (void)Drain(*state_);
}

bool WorkerQueue::IsWorkerThread() const {
    return state_->running > 0;
}

bool WorkerQueue::WaitIdle(std::chrono::milliseconds /*timeout*/) const {
    return Drain(*state_);
}

}  // namespace base
