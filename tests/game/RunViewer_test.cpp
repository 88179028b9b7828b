// Watching a run: the viewer plays a recorded game to the record's own end panel and score at
// each speed, in the time the game took; a seek lands on the very state that playing through
// reaches (and that the verifier's replay reaches); a replay that parts from its record stops
// there and says why; a record of another build is not opened.
#include "game/replay/RunViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "PlayedRuns.h"
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "game/replay/Verifier.h"

namespace {

using grubtide::RunEvent;
using grubtide::RunRecord;
using grubtide::RunViewer;

constexpr double kFrame = 1.0 / 60.0;

// Where two dumps first differ, line by line ("" when they are the same).
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream as(a);
    std::istringstream bs(b);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(as, la));
        const bool moreB = static_cast<bool>(std::getline(bs, lb));
        if (!moreA && !moreB) {
            return {};
        }
        if (!moreA || !moreB || la != lb) {
            return "line " + std::to_string(line) + ": " + la + "\n    vs " + lb;
        }
    }
}

class RunViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::Log::SetStderr(false);
        temp_ = new base::TempDir("run-viewer");
        const grubtide::testing::Played played = grubtide::testing::Play(
            {"--frames", "17000"}, grubtide::testing::CarelessScript("Endless Button", 160),
            temp_->Path());
        ASSERT_EQ(played.newBests.size(), 1u);
        record_ = new RunRecord(played.newBests.front());
    }
    static void TearDownTestSuite() {
        delete record_;
        delete temp_;
    }

    std::unique_ptr<RunViewer> Open(const RunRecord& record, std::string* why = nullptr,
                                    RunViewer::OpenError* error = nullptr) {
        grubtide::ViewerOptions options;
        options.version = grubtide::cli::BuildVersion();
        options.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        options.prefDir = scratch_.Path().string();
        std::string ignored;
        return RunViewer::Open(record.ToJson(), options, why != nullptr ? why : &ignored, error);
    }

    // Ticks a display's refreshes of 1/60 s until the viewer stops playing; how many it took.
    static int PlayOut(RunViewer& viewer) {
        viewer.Play();
        int ticks = 0;
        while (viewer.Playing() && ticks < 1'000'000) {
            EXPECT_TRUE(viewer.Tick(kFrame, RunViewer::kNoLimit));
            ++ticks;
        }
        return ticks;
    }

    static void SeekNow(RunViewer& viewer, std::int64_t frame) {
        viewer.SeekFrame(frame);
        EXPECT_TRUE(viewer.Tick(0.0, RunViewer::kNoLimit));
        EXPECT_FALSE(viewer.Seeking());
    }

    static inline base::TempDir* temp_ = nullptr;
    static inline RunRecord* record_ = nullptr;
    base::TempDir scratch_{"run-viewer-scratch"};
};

TEST_F(RunViewerTest, PlaysToTheRecordsEndPanelAndScoreAtEachSpeedInTheGamesTime) {
    ASSERT_TRUE(record_ != nullptr);
    for (const int speed : {1, 2, 4}) {
        SCOPED_TRACE("at " + std::to_string(speed) + "x");
        std::unique_ptr<RunViewer> viewer = Open(*record_);
        ASSERT_TRUE(viewer != nullptr);
        viewer->SetSpeed(speed);
        const int ticks = PlayOut(*viewer);
        EXPECT_TRUE(viewer->Ended()) << viewer->Parted();
        EXPECT_EQ(viewer->Frame(), record_->frames);
        EXPECT_EQ(viewer->Score(), record_->score);
        // Headless frames took 1/60 s each: a refresh of 1/60 s plays `speed` of them.
        EXPECT_NEAR(ticks, static_cast<double>(record_->frames) / speed, 2.0);
        EXPECT_NEAR(viewer->Duration(), static_cast<double>(record_->frames) * kFrame, 1e-6);
    }
}

// One viewer at a time, as in a page or a window: the game's single instances are the process's.
TEST_F(RunViewerTest, ASeekLandsOnTheStateThatPlayingThroughReaches) {
    ASSERT_TRUE(record_ != nullptr);
    const std::int64_t frames[] = {1, 777, record_->frames / 2, record_->frames - 1};
    for (const std::int64_t frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The verifier's replay, stopped at the frame.
        const base::TempDir scratch("run-viewer-verify");
        grubtide::VerifyOptions options;
        options.version = grubtide::cli::BuildVersion();
        options.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        options.prefDir = scratch.Path().string();
        options.stopAfter = frame;
        options.dumpPath = (scratch.Path() / "dump.json").string();
        (void)grubtide::VerifyRun(record_->ToJson(), options);
        std::ostringstream verified;
        verified << std::ifstream(options.dumpPath).rdbuf();

        std::unique_ptr<RunViewer> viewer = Open(*record_);
        ASSERT_TRUE(viewer != nullptr);
        viewer->PauseAt(frame);
        PlayOut(*viewer);
        ASSERT_EQ(viewer->Frame(), frame);
        const std::string played = viewer->StateDump();
        EXPECT_EQ(FirstDifference(played, verified.str()), "");
        // Back from the end: from the start in a new engine.
        SeekNow(*viewer, record_->frames);
        SeekNow(*viewer, frame);
        EXPECT_EQ(viewer->Frame(), frame);
        EXPECT_EQ(FirstDifference(viewer->StateDump(), played), "");
        // On from an earlier place.
        SeekNow(*viewer, frame / 2);
        SeekNow(*viewer, frame);
        EXPECT_EQ(viewer->Frame(), frame);
        EXPECT_EQ(FirstDifference(viewer->StateDump(), played), "");
    }
    std::unique_ptr<RunViewer> viewer = Open(*record_);
    ASSERT_TRUE(viewer != nullptr);
    // Seeking by time: a frame is reached once it has played.
    EXPECT_EQ(viewer->FrameAt(0.0), 0);
    EXPECT_EQ(viewer->FrameAt(kFrame * 99.5), 100);
    EXPECT_EQ(viewer->FrameAt(kFrame * 100.5), 101);
    EXPECT_EQ(viewer->FrameAt(1e9), record_->frames);
}

TEST_F(RunViewerTest, StopsWhereTheReplayPartsFromItsRecordAndSaysWhy) {
    ASSERT_TRUE(record_ != nullptr);
    RunRecord raised = *record_;
    raised.score += 10;
    // The tenth release a frame later: the food falls elsewhere and the game goes another way.
    RunRecord moved = *record_;
    int ups = 0;
    for (RunEvent& e : moved.events) {
        if (e.op == RunEvent::Op::Up && ++ups == 10) {
            ++e.frame;
            break;
        }
    }
    RunRecord wandering = *record_;
    RunEvent click;
    click.frame = 50;
    click.op = RunEvent::Op::ClickBefore;
    click.name = "No Such Button";
    wandering.events.insert(std::find_if(wandering.events.begin(), wandering.events.end(),
                                         [](const RunEvent& e) { return e.frame > 50; }),
                            click);
    const struct {
        const RunRecord& record;
        std::string says;
        bool atItsEnd;  // parts only at the record's last frame
    } cases[] = {
        {raised, "scored " + std::to_string(record_->score) + ", not the claimed", true},
        {moved, "end panel", false},
        {wandering, "there was no button \"No Such Button\" to click", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::unique_ptr<RunViewer> viewer = Open(c.record);
        ASSERT_TRUE(viewer != nullptr);
        viewer->SetSpeed(4);
        PlayOut(*viewer);
        EXPECT_FALSE(viewer->Ended());
        EXPECT_NE(viewer->Parted().find(c.says), std::string::npos) << viewer->Parted();
        const std::int64_t stopped = viewer->Frame();
        EXPECT_EQ(stopped == c.record.frames, c.atItsEnd) << stopped;
        // It stays stopped: playing does nothing and seeks go no further than where it parted.
        viewer->Play();
        EXPECT_FALSE(viewer->Playing());
        SeekNow(*viewer, c.record.frames);
        EXPECT_EQ(viewer->Frame(), stopped);
    }
}

TEST_F(RunViewerTest, OpensOnlyARecordThisBuildReplays) {
    ASSERT_TRUE(record_ != nullptr);
    RunRecord older = *record_;
    older.version = "0.0.9 (git 000000000000)";
    RunRecord otherMode = *record_;
    otherMode.heartsMode = !otherMode.heartsMode;
    const struct {
        const RunRecord& record;
        RunViewer::OpenError error;
        std::string says;
    } cases[] = {
        {older, RunViewer::OpenError::kOtherVersion, "recorded by version 0.0.9"},
        {otherMode, RunViewer::OpenError::kCannotStart, "mode"},
    };
    for (const auto& c : cases) {
        std::string why;
        RunViewer::OpenError error = RunViewer::OpenError::kNone;
        EXPECT_EQ(Open(c.record, &why, &error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    std::string why;
    RunViewer::OpenError error = RunViewer::OpenError::kNone;
    grubtide::ViewerOptions options;
    options.version = grubtide::cli::BuildVersion();
    EXPECT_EQ(RunViewer::Open("{\"format\": 1}", options, &why, &error), nullptr);
    EXPECT_EQ(error, RunViewer::OpenError::kBadRecord);
}

// Frames when nothing can happen pass at once: the player away, an ad over the game.
TEST_F(RunViewerTest, AwayAndHeldFramesTakeNoWatchingTime) {
    ASSERT_TRUE(record_ != nullptr);
    RunRecord record = *record_;
    record.frameTimes.assign(static_cast<std::size_t>(record.frames), 0.02);
    record.frameTimes[2] = record.frameTimes[3] = record.frameTimes[4] = 0.1;  // frames 3 to 5
    record.frameTimes[6] = 0.05;                                               // frame 7
    const auto event = [](std::int64_t frame, RunEvent::Op op, float value = 0.0f) {
        RunEvent e;
        e.frame = frame;
        e.op = op;
        e.value = value;
        return e;
    };
    record.events.insert(record.events.begin(),
                         {event(3, RunEvent::Op::Away, 1.0f), event(6, RunEvent::Op::Away, 0.0f),
                          event(7, RunEvent::Op::Held)});
    std::stable_sort(record.events.begin(), record.events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.frame < b.frame; });
    std::string why;
    std::unique_ptr<RunViewer> viewer = Open(record, &why);
    ASSERT_TRUE(viewer != nullptr) << why;
    EXPECT_NEAR(viewer->Duration(), 0.02 * static_cast<double>(record.frames - 4), 1e-9);
    EXPECT_EQ(viewer->FrameAt(0.02 * 2), 2);
    EXPECT_EQ(viewer->FrameAt(0.02 * 2 + 1e-9), 6) << "frames 3 to 5 take no time";
}

}  // namespace
