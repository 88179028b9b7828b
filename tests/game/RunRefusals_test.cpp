// Runs the server would not take: kept per board across restarts, cleared by a run the server
// takes, and a damaged list set aside rather than trusted.
#include "game/replay/RunRefusals.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/TempDir.h"
#include "engine/core/Log.h"

namespace grubtide {
namespace {

TEST(RunRefusals, TheLatestPerBoardOutlivesARestartUntilARunOfItIsTaken) {
    const base::TempDir pref("run-refusals");
    {
        // This inner scope plays the first session: `refusals` is gone at its end, and `again`
        // then starts from the same folder, so what it knows must come from what the first session
        // left there.
        RunRefusals refusals(pref.Path());
        refusals.Refused("endless", 120, "update the game");
        refusals.Refused("endless", 150, "update the game, again");
        refusals.Refused("daily-2026-12-27", 90, "The daily challenge of 2026-12-27 is closed");
        refusals.Refused("", 10, "a run of no board is not kept");
        refusals.Refused("pizza", 70, "gone soon");
        // Taking a run drops the refusal kept for its board, so "pizza" is expected to have none
        // after the restart, although it was refused just before.
        refusals.Taken("pizza");
    }
    const RunRefusals again(pref.Path());
    const struct {
        const char* board;
        std::int64_t score;  // 0: none kept
        const char* reason;
    } cases[] = {
        {"endless", 150, "update the game, again"},
        {"daily", 90, "The daily challenge of 2026-12-27 is closed"},  // the tab of every day
        {"daily-2026-12-30", 90, "The daily challenge of 2026-12-27 is closed"},
        {"pizza", 0, ""},
        {"braai", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<services::RunState> run = again.Latest(c.board);
        // A score of 0 in a row means that no refusal is expected. The assertion checks presence
        // both ways, so the fields below are read only when a run is there.
        ASSERT_EQ(run.has_value(), c.score != 0) << c.board;
        if (run) {
            EXPECT_EQ(run->claimedScore, c.score) << c.board;
            EXPECT_EQ(run->reason, c.reason) << c.board;
        }
    }
}

TEST(RunRefusals, ADamagedListIsSetAsideWithAWarning) {
    const base::TempDir pref("run-refusals");
    // The stream is a temporary, closed at the end of this statement, so the list is complete on
    // disk before RunRefusals reads it. The "endless" entry has the same shape as "lobby", yet it
    // is expected to be gone too: one bad entry sets the whole list aside.
    std::ofstream(pref.Path() / RunRefusals::kFileName)
        << R"({"endless": {"score": 5, "reason": "fine"}, "lobby": {"score": 1, "reason": "x"}})";
    engine::Log::SetStderr(false);
    // The capture has to stand before `refusals` is built, because the warning is expected from
    // the constructor; the lines are taken before Latest is called.
    const engine::LogCapture log;
    const RunRefusals refusals(pref.Path());
    const std::vector<engine::LogLine> lines = log.Lines();
    EXPECT_FALSE(refusals.Latest("endless").has_value());
    EXPECT_TRUE(std::filesystem::exists(pref.Path() / "refused_runs.json.damaged"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("is damaged"), std::string::npos) << lines[0].text;
}

}  // namespace
}  // namespace grubtide
