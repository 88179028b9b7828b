#include "server/FairQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

namespace grubtide::server {
namespace {

// One thread, held by a first task while the others are posted: the order they then run in is
// the queue's order alone.
TEST(FairQueue, ServesTheFewestWaitingFirstAndSubkeysInTurn) {
    std::vector<std::string> ran;
    std::mutex mutex;
    std::latch release(1);
    {
        FairQueue queue(1, 8);
        ASSERT_EQ(queue.Post("gate", "", [&] { release.wait(); }), FairQueue::Posted::kQueued);
        const auto post = [&](const std::string& key, const std::string& subkey,
                              const std::string& name) {
            return queue.Post(key, subkey, [&, name] {
                const std::lock_guard lock(mutex);
                ran.push_back(name);
            });
        };
        // One address floods, another sends one, a third has two accounts.
        for (const char* name : {"a1", "a2", "a3", "a4"}) {
            ASSERT_EQ(post("A", "x", name), FairQueue::Posted::kQueued);
        }
        ASSERT_EQ(post("B", "y", "b1"), FairQueue::Posted::kQueued);
        ASSERT_EQ(post("C", "p", "cp1"), FairQueue::Posted::kQueued);
        ASSERT_EQ(post("C", "p", "cp2"), FairQueue::Posted::kQueued);
        ASSERT_EQ(post("C", "q", "cq1"), FairQueue::Posted::kQueued);
        release.count_down();
    }  // the destructor runs what is queued
    // The fewest waiting first, equals in turn: B's one, then C's three (its accounts taking
    // turns), then the flood.
    const std::vector<std::string> expected = {"b1", "cp1", "cq1", "cp2", "a1", "a2", "a3", "a4"};
    EXPECT_EQ(ran, expected);
}

// Two clients that flood at their bound, each sending again as soon as one is answered: they
// take turns, and neither waits for the other's whole queue.
struct Flood {
    static constexpr int kPerKey = 6;
    std::vector<std::string> ran;  // one thread runs the tasks: no lock needed
    std::latch done{2 * kPerKey};
    FairQueue queue{1, 2};

    void Send(const std::string& key, int n) {
        ASSERT_EQ(queue.Post(key, "",
                             [this, key, n] {
                                 ran.push_back(key + std::to_string(n));
                                 if (n + 2 <= kPerKey) {
                                     Send(key, n + 2);
                                 }
                                 done.count_down();
                             }),
                  FairQueue::Posted::kQueued);
    }
};

TEST(FairQueue, FloodsAtTheirBoundTakeTurns) {
    std::latch release(1);
    Flood flood;
    ASSERT_EQ(flood.queue.Post("gate", "", [&] { release.wait(); }), FairQueue::Posted::kQueued);
    for (const char* key : {"A", "B"}) {
        flood.Send(key, 1);
        flood.Send(key, 2);
    }
    release.count_down();
    flood.done.wait();
    // Once A has sent its last, that one waits alone and goes before B's two.
    const std::vector<std::string> expected = {"A1", "B1", "A2", "B2", "A3", "B3",
                                               "A4", "B4", "A5", "A6", "B5", "B6"};
    EXPECT_EQ(flood.ran, expected);
}

TEST(FairQueue, BoundsWhatOneKeyMayHaveWaiting) {
    std::latch started(1);
    std::latch release(1);
    FairQueue queue(1, 2);
    ASSERT_EQ(queue.Post("gate", "",
                         [&] {
                             started.count_down();
                             release.wait();
                         }),
              FairQueue::Posted::kQueued);
    started.wait();  // the thread is busy; nothing waits
    EXPECT_EQ(queue.Post("A", "x", [] {}), FairQueue::Posted::kQueued);
    EXPECT_EQ(queue.Post("A", "y", [] {}), FairQueue::Posted::kQueued);
    EXPECT_EQ(queue.Post("A", "x", [] {}), FairQueue::Posted::kKeyFull);
    // Whatever A has waiting, every other key gets in.
    for (const char* other : {"B", "C", "D", "E"}) {
        EXPECT_EQ(queue.Post(other, "x", [] {}), FairQueue::Posted::kQueued) << other;
    }
    release.count_down();
}

}  // namespace
}  // namespace grubtide::server
