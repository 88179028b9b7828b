// The worker queue of builds without threads (the browser's), run here on the desktop: tasks
// never run inside Post, run in posting order at RunPendingWork, WaitIdle and Shutdown, and a
// queue's tasks never overlap even when one of them waits for another queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/WorkerQueue.h"

namespace {

using base::WorkerQueue;
using std::chrono::milliseconds;

TEST(WorkerQueueNoThreadsTest, TasksRunLaterInPostingOrderAcrossQueues) {
    std::vector<std::string> ran;
    WorkerQueue a;
    WorkerQueue b;
    ASSERT_TRUE(a.Post([&] { ran.push_back("a1"); }));
    ASSERT_TRUE(b.Post([&] { ran.push_back("b1"); }));
    ASSERT_TRUE(a.Post([&] {
        ran.push_back("a2");
        EXPECT_TRUE(a.IsWorkerThread());
        EXPECT_FALSE(b.IsWorkerThread());
        (void)b.Post([&] { ran.push_back("b2 (posted by a2)"); });
    }));
    EXPECT_TRUE(ran.empty());  // nothing inside Post
    EXPECT_FALSE(a.IsWorkerThread());
    base::RunPendingWork();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1", "a2", "b2 (posted by a2)"}));
}

TEST(WorkerQueueNoThreadsTest, WaitIdleRunsWhatItWaitsFor) {
    std::vector<std::string> ran;
    WorkerQueue accounts;
    WorkerQueue database;
    // The database's task needs the accounts' answer first, as a token lookup does.
    ASSERT_TRUE(accounts.Post([&] { ran.push_back("accounts: sign in"); }));
    ASSERT_TRUE(database.Post([&] {
        ran.push_back("database: asks for a token");
        EXPECT_TRUE(accounts.WaitIdle(milliseconds(100)));
        ran.push_back("database: read with it");
        // Its own queue cannot be waited for from its own task.
        EXPECT_FALSE(database.WaitIdle(milliseconds(100)));
    }));
    ASSERT_TRUE(accounts.Post([&] { ran.push_back("accounts: refresh"); }));
    // Waiting for the database runs the tasks before its own in order, then its own.
    EXPECT_TRUE(database.WaitIdle(milliseconds(100)));
    EXPECT_EQ(ran, (std::vector<std::string>{"accounts: sign in", "database: asks for a token",
                                             "accounts: refresh", "database: read with it"}));
    EXPECT_TRUE(accounts.WaitIdle(milliseconds(0)));
}

TEST(WorkerQueueNoThreadsTest, ShutdownRunsWhatIsQueuedThenRefusesMore) {
    int ran = 0;
    auto queue = std::make_unique<WorkerQueue>();
    ASSERT_TRUE(queue->Post([&] { ++ran; }));
    ASSERT_TRUE(queue->Post([&] { ++ran; }));
    queue->Shutdown();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(queue->Post([&] { ++ran; }));
    queue.reset();
    base::RunPendingWork();
    EXPECT_EQ(ran, 2);
}

TEST(WorkerQueueNoThreadsTest, ATaskThatDropsItsQueueLeavesTheRestToRunLater) {
    std::vector<int> ran;
    auto queue = std::make_shared<WorkerQueue>();
    ASSERT_TRUE(queue->Post([&ran, &queue] {
        ran.push_back(1);
        queue.reset();  // destroys the queue from its own task: nothing may run here
        EXPECT_EQ(ran.size(), 1u);
    }));
    ASSERT_TRUE(queue->Post([&ran] { ran.push_back(2); }));
    base::RunPendingWork();
    EXPECT_EQ(queue, nullptr);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
