// The queue's order: which line a claim takes among the heads of the players' lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/RunQueue.h"

namespace {

using grubtide::server::LineHead;
using grubtide::server::PickLine;
using grubtide::server::QueuePolicy;

// Builds the head of one player's line, with a run id made from the player's name. The last field
// grows with busy: 0 gives 0 and 1 gives 432.
LineHead Line(const char* player, std::int64_t sequence, std::int64_t frames, std::int64_t used,
              std::int64_t busy = 0) {
    return {player, std::string(player) + "-run", sequence, frames, used, busy, busy * 432};
}

// Each case gives PickLine a set of heads and names the player whose line must win, or nullptr
// when no line may be taken.
TEST(RunQueue, TheClaimTakesTheLightestLineWithinBudgetAndTheQuickLaneOnlyShortGames) {
    QueuePolicy policy;
    policy.budgetMsPerHour = 60'000;
    policy.cpuMs = 10'000;
    policy.cpuMsPer1000Frames = 250;
    // The limit lies between the honest game of 100'000 frames, which the quick lane takes, and
    // the flood's 432'000, which it leaves.
    policy.quickMaxFrames = 108'000;
    const std::vector<LineHead> flood = {Line("flood-1", 1, 432'000, 0),
                                         Line("flood-2", 2, 432'000, 20'000, 1)};
    const struct {
        const char* what;
        std::vector<LineHead> lines;
        bool quickLane;
        const char* picked;  // nullptr: none
    } cases[] = {
        {"the oldest of equals", {Line("a", 5, 600, 0), Line("b", 3, 600, 0)}, false, "b"},
        {"less used goes first", {Line("a", 1, 600, 9000), Line("b", 2, 600, 100)}, false, "b"},
        {"a short game before a long one of the same use",
         {flood[0], Line("honest", 9, 36'000, 0)},
         false,
         "honest"},
        {"over budget waits", {Line("a", 1, 600, 60'000)}, false, nullptr},
        {"the quick lane skips the flood", flood, true, nullptr},
        {"the quick lane takes an ordinary game",
         {flood[0], flood[1], Line("honest", 9, 100'000, 0)},
         true,
         "honest"},
        {"no lines", {}, false, nullptr},
    };
    for (const auto& c : cases) {
        // The result is an index into the lines passed in, not a sequence number: for "the oldest
        // of equals" it is 1, since sequence 3 beats 5.
        const std::optional<std::size_t> pick = PickLine(c.lines, policy, c.quickLane);
        if (c.picked == nullptr) {
            // The message may dereference pick because it is evaluated only on failure, when a
            // line was taken.
            EXPECT_FALSE(pick) << c.what << ": took " << c.lines[*pick].playerId;
        } else {
            // Must be an ASSERT, since the next line dereferences pick.
            ASSERT_TRUE(pick) << c.what;
            EXPECT_EQ(c.lines[*pick].playerId, c.picked) << c.what;
        }
    }
}

}  // namespace
