// Work posted to the main thread from other threads (service completions, say). The Engine runs
// it in step 3 of its next frame (Engine::Frame), in the order it was posted.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class Dispatcher {
public:
    // Queues `work` for the next RunPending. Any thread.
    void Post(std::function<void()> work);
    // Runs, on the calling (main) thread, everything posted before this call; work posted
    // while it runs waits for the next call. Both lists keep their capacity, so a steady frame
    // allocates nothing here.
    void RunPending();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
