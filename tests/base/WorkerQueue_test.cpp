// The worker queue: its idle wait (which lets a caller hand every completion to a known frame),
// order of tasks, shutdown from outside and from its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include <memory>
#include <mutex>
#include <vector>

#include "base/WorkerQueue.h"

namespace {

using base::WorkerQueue;
using std::chrono::milliseconds;

TEST(WorkerQueueTest, WaitIdleReturnsOnceQueuedAndRunningTasksAndTheirPostsAreDone) {
    WorkerQueue worker;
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

TEST(WorkerQueueTest, ATaskThatPostsAnotherIsWaitedForToo) {
    WorkerQueue worker;
    std::atomic<bool> second{false};
    ASSERT_TRUE(worker.Post([&] {
        std::this_thread::sleep_for(milliseconds(20));
        (void)worker.Post([&] { second = true; });
    }));
    EXPECT_TRUE(worker.WaitIdle(milliseconds(10'000)));
    EXPECT_TRUE(second.load());
}

TEST(WorkerQueueTest, OneThreadRunsTasksInOrderAndShutdownRunsWhatIsQueuedThenRefusesMore) {
    std::vector<int> order;
    WorkerQueue worker;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(worker.Post([&order, i] { order.push_back(i); }));
    }
    worker.Shutdown();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    EXPECT_FALSE(worker.Post([] {})) << "refused after shutdown";
}

TEST(WorkerQueueTest, SeveralThreadsShareTheQueue) {
    WorkerQueue pool(4);
    std::atomic<int> done{0};
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> waiting{0};
    // Four tasks that each wait for the others to start: only four threads can run them.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(pool.Post([&, gate] {
            if (++waiting == 4) {
                release.set_value();
            }
            gate.wait();
            ++done;
        }));
    }
    EXPECT_TRUE(pool.WaitIdle(milliseconds(10'000)));
    EXPECT_EQ(done.load(), 4);
}

TEST(WorkerQueueTest, ATaskThatDropsTheLastOwnerShutsItsQueueDownWithoutWaitingForItself) {
    auto worker = std::make_shared<WorkerQueue>();
    std::promise<void> finished;
    auto* raw = worker.get();
    ASSERT_TRUE(raw->Post([owner = std::move(worker), &finished]() mutable {
        EXPECT_TRUE(owner->IsWorkerThread());
        owner.reset();  // the destructor runs here, on the queue's own thread
        finished.set_value();
    }));
    EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
