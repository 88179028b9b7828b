// The worker's idle wait, which lets a caller hand every completion to a known frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "services/ServiceWorker.h"

namespace {

using grubtide::services::ServiceWorker;
using std::chrono::milliseconds;

TEST(ServiceWorkerTest, WaitIdleReturnsOnceQueuedAndRunningTasksAndTheirPostsAreDone) {
    ServiceWorker worker;
    EXPECT_TRUE(worker.WaitIdle(milliseconds(0))) << "a fresh worker is idle";

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> done{0};
    ASSERT_TRUE(worker.Post([gate, &done] {
        gate.wait();
        ++done;
    }));
    // A second task queued behind the running one: the wait covers both.
    ASSERT_TRUE(worker.Post([&done] { ++done; }));
    EXPECT_FALSE(worker.WaitIdle(milliseconds(20))) << "a task is still running";
    EXPECT_EQ(done.load(), 0);

    release.set_value();
    EXPECT_TRUE(worker.WaitIdle(milliseconds(10'000)));
    EXPECT_EQ(done.load(), 2);
}

TEST(ServiceWorkerTest, ATaskThatPostsAnotherIsWaitedForToo) {
    ServiceWorker worker;
    std::atomic<bool> second{false};
    ASSERT_TRUE(worker.Post([&] {
        std::this_thread::sleep_for(milliseconds(20));
        (void)worker.Post([&] { second = true; });
    }));
    EXPECT_TRUE(worker.WaitIdle(milliseconds(10'000)));
    EXPECT_TRUE(second.load());
}

}  // namespace
