// The background thread of one service object: runs posted tasks one at a time, in order.
// Completion handlers of that service run on this thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace grubtide::services {

class ServiceWorker {
public:
    ServiceWorker();
    // Shuts down as Shutdown() does.
    ~ServiceWorker();
    ServiceWorker(const ServiceWorker&) = delete;
    ServiceWorker& operator=(const ServiceWorker&) = delete;

    // Queues `task`. False (and the task is dropped) once Shutdown() has begun.
    [[nodiscard]] bool Post(std::function<void()> task);

    // Refuses new tasks and lets the queued ones run. From any other thread it waits until they
    // have; from the worker thread itself (a handler dropping the last reference to its service)
    // it cannot wait, so the thread finishes the queue on its own and then ends.
    void Shutdown();

    [[nodiscard]] bool IsWorkerThread() const;

    // Waits until no task is queued or running (their handlers, posts included, have run), or
    // until the timeout; true when the worker is idle. Never from the worker thread itself.
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace grubtide::services
