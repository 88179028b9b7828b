// A fixed set of threads running posted tasks in order of posting: the services' background
// thread (one thread, its completion handlers run there) and the server's request workers.
// Builds without threads (the browser's, WorkerQueueNoThreads.cpp) run the tasks of every queue
// on the main thread instead, in posting order: at RunPendingWork(), in WaitIdle and in
// Shutdown, never inside Post.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace base {

// Builds without threads: runs every task posted so far (and those they post), in order. The
// frame loop calls it once a frame. With threads it does nothing: the threads run them.
void RunPendingWork();

class WorkerQueue {
public:
    // Starts `threads` threads (at least one).
    explicit WorkerQueue(unsigned threads = 1);
    // Shuts down as Shutdown() does.
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    // Queues `task`; any thread. False (and the task is dropped) once Shutdown() has begun.
    // A task must not throw.
    [[nodiscard]] bool Post(std::function<void()> task);

    // Refuses new tasks and lets the queued ones run. From any other thread it waits until they
    // have; from a worker thread itself (a handler dropping the last reference to its owner) it
    // cannot wait for its own thread, which finishes the queue on its own and then ends.
    void Shutdown();

    [[nodiscard]] bool IsWorkerThread() const;

    // Waits until no task is queued or running (their handlers, posts included, have run), or
    // until the timeout; true when the queue is idle. Never from a worker thread itself.
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the threads: a detached one never outlives it
    std::vector<std::thread> threads_;
};

}  // namespace base
