// Run records and their replays: a game played headless through the menu is recorded, and its
// record replays to the same end panel and score; a record changed in any way that matters is
// refused with a reason; the text form keeps every value exactly and refuses what is malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PlayedRuns.h"
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "game/bot/BotPlayer.h"
#include "game/replay/DailyChallenge.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"
#include "game/replay/Verifier.h"

namespace fs = std::filesystem;
using grubtide::RunEvent;
using grubtide::RunRecord;
using grubtide::testing::CarelessScript;
using grubtide::testing::Play;
using grubtide::testing::Played;

namespace {

// The version is this build's own and the content folder is the one Play uses, so a record made in
// this test program meets the same game when it is replayed. A record naming another version is
// refused.
grubtide::VerifyOptions Options(const fs::path& scratch) {
    grubtide::VerifyOptions o;
    o.version = grubtide::cli::BuildVersion();
    o.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    o.prefDir = scratch.string();
    return o;
}

// The record goes through its JSON text, so each replay here also depends on ToJson and the
// parser. A new scratch folder for each call keeps one replay's preferences from reaching the
// next, and it lives until VerifyRun has returned.
grubtide::Verdict Verify(const RunRecord& record) {
    const base::TempDir scratch("verify-scratch");
    return grubtide::VerifyRun(record.ToJson(), Options(scratch.Path()));
}

// The tests of this fixture share one played game, since playing it takes thousands of frames.
// They must not change it: a test that needs a different record edits its own copy.
class RunReplayTest : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture. The drops start at frame 40 and come every
    // 100 frames, so the last of the 160 goes down at 40 + 159 * 100 = 15940 and is released at
    // 15970, inside the 17000 frames played.
    static void SetUpTestSuite() {
        engine::Log::SetStderr(false);
        temp_ = new base::TempDir("run-replay");
        // One played game serves the tests below: 160 careless drops overflow the box.
        game_ = new Played(
            Play({"--frames", "17000"}, CarelessScript("Endless Button", 160), temp_->Path()));
    }
    static void TearDownTestSuite() {
        delete game_;
        delete temp_;
    }
    static inline base::TempDir* temp_ = nullptr;
    static inline Played* game_ = nullptr;
};

TEST_F(RunReplayTest, APlayedGameIsRecordedAndItsReplayReachesTheSameEndPanelAndScore) {
    ASSERT_EQ(game_->newBests.size(), 1u) << "the first game over of a fresh device is a best";
    const RunRecord& record = game_->newBests.front();
    EXPECT_EQ(record.scene, "TestScene");
    EXPECT_TRUE(record.daily.empty());
    EXPECT_GT(record.score, 0);
    EXPECT_GT(record.frames, 1000);
    EXPECT_EQ(record.version, grubtide::cli::BuildVersion());
    // The script clicks the mode button at frame 10, so the run's scene cannot have started with a
    // lower frame count. The record has to carry the count because the replay does not play the
    // menu first.
    EXPECT_GE(record.clock.frameCount, 10u) << "the menu's frames came before the run";
    EXPECT_TRUE(record.frameTimes.empty()) << "headless frames are all 1/60 s";

    // The replay must end on the recorded frame as well as with the recorded score; a game that
    // had drifted could still reach the same score by chance.
    const grubtide::Verdict verdict = Verify(record);
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    EXPECT_EQ(verdict.score, record.score);
    EXPECT_EQ(verdict.frames, record.frames);
}

TEST_F(RunReplayTest, ARecordChangedWhereItMattersIsRefusedWithAReason) {
    ASSERT_FALSE(game_->newBests.empty());
    const RunRecord& played = game_->newBests.front();

    // The events stay as played, so the replay arrives at the true score and the claim is one
    // point too high.
    RunRecord raised = played;
    raised.score += 1;
    grubtide::Verdict v = Verify(raised);
    EXPECT_FALSE(v.accepted);
    EXPECT_EQ(v.score, played.score) << "the replay's own score is reported";
    EXPECT_NE(v.reason.find("not the claimed " + std::to_string(played.score + 1)),
              std::string::npos)
        << v.reason;

    // The tenth release one frame later: the dropper has moved on, the food falls elsewhere.
    RunRecord moved = played;
    // The count goes up only for Up events, because the right side of the && is not evaluated for
    // others. The loop stops at the tenth, and the assertion after it makes sure that an event was
    // really changed.
    int ups = 0;
    for (RunEvent& e : moved.events) {
        if (e.op == RunEvent::Op::Up && ++ups == 10) {
            // One frame does not disturb the order of the events: the script releases 30 frames
            // after a press and presses again 70 frames later.
            ++e.frame;
            break;
        }
    }
    ASSERT_EQ(ups, 10);
    v = Verify(moved);
    EXPECT_TRUE(!v.accepted || v.score == played.score) << "never accepted with a false claim";
    EXPECT_FALSE(v.accepted) << "this game goes another way";
    EXPECT_FALSE(v.reason.empty());

    RunRecord otherStart = played;
    // Flipping the lowest bit always gives a different state, whatever the game started with; a
    // fixed number could happen to be the one already there.
    otherStart.random[0] ^= 1;
    EXPECT_FALSE(Verify(otherStart).accepted) << "another queue of foods";

    RunRecord moreAbilities = played;
    // The score and the events are untouched, so the refusal must come from comparing the claimed
    // count of abilities with the replay's.
    moreAbilities.abilities += 1;
    v = Verify(moreAbilities);
    EXPECT_FALSE(v.accepted);
    EXPECT_NE(v.reason.find("abilities"), std::string::npos) << v.reason;

    RunRecord otherBuild = played;
    // `badRecord` tells a record that cannot be judged by this build from one whose replay came
    // out differently.
    otherBuild.version = "0.0 (git 000000000000)";
    v = Verify(otherBuild);
    EXPECT_FALSE(v.accepted);
    EXPECT_TRUE(v.badRecord);

    RunRecord cutShort = played;
    // The run now ends 600 frames before its end panel. Events after the new last frame have to go
    // as well, because an event outside the record's frames is malformed and would be refused for
    // that instead of for the missing panel.
    cutShort.frames -= 600;
    std::erase_if(cutShort.events, [&](const RunEvent& e) { return e.frame > cutShort.frames; });
    v = Verify(cutShort);
    EXPECT_FALSE(v.accepted);
    EXPECT_NE(v.reason.find("did not reach the end panel"), std::string::npos) << v.reason;
}

// A board ranks a game's first end panel: a game that went on after a continue is uploaded only
// as far as that panel, and a record of more is refused, whatever it says of its continues.
TEST(RunReplayContinueTest, OnlyTheFirstEndPanelOfAContinuedGameIsRanked) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("run-replay-continue");
    // Careless drops, and a tap on Continue every 40 frames: each end panel is continued.
    std::string script = CarelessScript("Endless Button", 240);
    // These clicks are added after all the drops, so the script as a whole is not in frame order.
    // They run from frame 100 to 23980, past the last release at 23970, so an end panel is
    // continued soon after it appears.
    for (int frame = 100; frame < 24000; frame += 40) {
        script += std::to_string(frame) + " click Lose Continue Button\n";
    }
    const Played played = Play({"--frames", "24000"}, script, temp.Path());
    ASSERT_EQ(played.newBests.size(), 1u) << "nothing after a continue is sent";
    const RunRecord& first = played.newBests.front();
    EXPECT_EQ(first.continues, 0);
    EXPECT_TRUE(Verify(first).accepted);
    ASSERT_TRUE(played.last.has_value());
    // More than one continue shows that the game really went on well past the first panel; without
    // that, the cases below would prove little.
    ASSERT_GT(played.last->continues, 1);

    // With the count set to 0 the record no longer admits its continues, so the replay itself has
    // to find the first end panel. The expected reason therefore names that panel's frame and
    // score, taken from `first`.
    RunRecord saysNone = *played.last;
    saysNone.continues = 0;
    const struct {
        // The rows hold references, so the records they name must be finished before the table and
        // outlive the loop.
        const RunRecord& record;
        std::string says;
    } cases[] = {
        {*played.last, grubtide::kContinuedRun},
        {saysNone, "reached its end panel at frame " + std::to_string(first.frames) + " with " +
                       std::to_string(first.score) + " points"},
    };
    for (const auto& c : cases) {
        const grubtide::Verdict v = Verify(c.record);
        EXPECT_FALSE(v.accepted);
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
        // The replay stops at the first end panel: the rest of the game costs nothing.
        EXPECT_LE(v.frames, first.frames);
    }
}

// A daily record must start from its date's own game, and a record must not leave its scene
// before its end panel: its clicks taking it to the menu and into another mode are refused there.
TEST_F(RunReplayTest, ARecordPlaysTheGameItNamesOrIsRefused) {
    ASSERT_FALSE(game_->newBests.empty());
    const RunRecord& played = game_->newBests.front();
    // Read once, so that both daily records below claim the same date.
    const std::string today = grubtide::TodayUtc();

    // This one keeps the random state of the endless game, while `otherDay` has a proper daily
    // state that belongs to another date. Both must be refused, as the state has to be the one
    // derived from the claimed date.
    RunRecord endlessAsDaily = played;
    endlessAsDaily.daily = today;
    RunRecord otherDay = played;
    otherDay.daily = today;
    otherDay.random = grubtide::DailyRandomState("2026-01-01");

    // The claimed score and length stay those of the played game, but the events are replaced by
    // four clicks: pause, go to the menu, open the mode list and start another mode.
    RunRecord wandering = played;
    wandering.events.clear();
    const std::pair<int, std::string> clicks[] = {
        {30, "PauseBtn"}, {70, "Pause Menu Button"}, {120, "Play Button"}, {130, "Braai Button"}};
    for (const auto& [frame, name] : clicks) {
        RunEvent click;
        click.frame = frame;
        click.op = RunEvent::Op::ClickBefore;
        click.name = name;
        wandering.events.push_back(click);
    }

    const struct {
        const RunRecord& record;
        std::string says;
    } cases[] = {
        {endlessAsDaily, "starts from that day's game"},
        {otherDay, "starts from that day's game"},
        {wandering, "it left TestScene for MenuScene at frame"},
    };
    for (const auto& c : cases) {
        const grubtide::Verdict v = Verify(c.record);
        EXPECT_FALSE(v.accepted);
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
        // The played game is longer than 1000 frames, so a limit of 200 shows that the replay was
        // not carried on to the claimed end.
        EXPECT_LT(v.frames, 200) << "refused where it went wrong";
    }
}

TEST_F(RunReplayTest, TheTextFormKeepsEveryValueExactly) {
    ASSERT_TRUE(game_->last.has_value());
    RunRecord record = *game_->last;
    // Frame times of a window (whole microseconds, and one that is no such number), a finger
    // other than the first, clicks of both kinds, hearts and a held frame.
    record.frameTimes.assign(static_cast<std::size_t>(record.frames), 1.0 / 60.0);
    // Two equal neighbours test times that can be written as one counted group, like the
    // "10*200000" of the malformed records below. 0.016712 s is 16712 whole microseconds, while
    // 0.1 / 3.0 s is 33333.33..., which must come back exactly without being rounded to one.
    record.frameTimes[0] = 0.016712;
    record.frameTimes[1] = 0.016712;
    record.frameTimes[2] = 0.1 / 3.0;
    // The added events go to the front at frames 2, 3, 3 and 4, in rising order, because the text
    // gives each event's frame as a step from the one before. The two at frame 3 also test a step
    // of 0.
    RunEvent extra;
    extra.frame = 2;
    extra.op = RunEvent::Op::Move;
    extra.finger = 3;
    extra.position = {123.456f, -0.001f};
    record.events.insert(record.events.begin(), extra);
    // Starting from an empty event keeps the finger and position of the move out of the click. A
    // value left in a field that the click's text does not carry would be lost in the round trip
    // and fail the comparison.
    extra = {};
    extra.frame = 3;
    extra.op = RunEvent::Op::ClickBefore;
    // The name is the rest of its line in the text form, so spaces and a '#' in it must survive,
    // next to an ordinal that is not 0.
    extra.name = "Pause # Btn";
    extra.ordinal = 1;
    record.events.insert(record.events.begin() + 1, extra);
    extra = {};
    extra.frame = 3;
    extra.op = RunEvent::Op::Hearts;
    extra.hearts = 4;
    record.events.insert(record.events.begin() + 2, extra);
    // Keys, a pad's stick and leaving the app.
    const RunEvent::Op ops[] = {RunEvent::Op::KeyDown, RunEvent::Op::PadAxis, RunEvent::Op::Away,
                                RunEvent::Op::ReleaseKeys};
    for (std::size_t i = 0; i < std::size(ops); ++i) {
        extra = {};
        extra.frame = 4;
        extra.op = ops[i];
        extra.code = ops[i] == RunEvent::Op::KeyDown ? 5 : 1;
        // -0.375 is exact in binary, and it tests a negative value that is no whole number.
        extra.value = ops[i] == RunEvent::Op::PadAxis ? -0.375f
                      : ops[i] == RunEvent::Op::Away  ? 1.0f
                                                      : 0.0f;
        // Away and ReleaseKeys get code 0, overriding the 1 set above. The four events end up as
        // KeyDown with code 5, PadAxis with code 1 and -0.375, Away with value 1, and ReleaseKeys
        // with neither.
        extra.code =
            ops[i] == RunEvent::Op::Away || ops[i] == RunEvent::Op::ReleaseKeys ? 0 : extra.code;
        // The offset of 3 places these after the three events added above and keeps them in the
        // order of `ops`.
        record.events.insert(record.events.begin() + 3 + static_cast<std::ptrdiff_t>(i), extra);
    }
    std::string error;
    const std::optional<RunRecord> back = RunRecord::Parse(record.ToJson(), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, record);
}

// Each case makes one change to the text of a small good record, or replaces the text altogether,
// and the parser must refuse it with a message that names the trouble.
TEST(RunRecordTest, MalformedRecordsAreRefusedNamingWhatIsWrong) {
    RunRecord good;
    good.version = "v";
    good.scene = "TestScene";
    good.random = {1, 2, 3, 4};
    good.frames = 10;
    const std::string base = good.ToJson();
    std::string error;
    // The unchanged text has to pass first; otherwise the cases could be refused for a fault they
    // all share.
    ASSERT_TRUE(RunRecord::Parse(base, &error).has_value()) << error;

    // Changes the first place where `from` stands, in a copy, so the cases do not affect each
    // other. If ToJson stops writing that text, the check names it before replace throws on the
    // missing position.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Some cases need a sum. Event frames are steps, so "5 d" and then "6 u" stand at frames 5 and
    // 11, outside the 10 frames of the record. "9*f" gives nine frame times for ten frames, and
    // "9*f 2*f" gives eleven. "10*f" has the right number but is still refused, because a game of
    // steady frames is written with no times at all.
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"not json", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {with("\"format\":1", "\"format\":2"), "format 2 is not known"},
        {with("\"scene\":\"TestScene\"", "\"scene\":\"MenuScene\""), "no play scene"},
        {with("\"scene\":\"TestScene\"", "\"scene\":\"TestScene 1\",\"daily\":\"2026-01-01\""),
         "\"daily\""},
        {with("\"scene\":\"TestScene\"", "\"scene\":\"TestScene\",\"daily\":\"2026-02-30\""),
         "\"daily\""},
        {with("\"frames\":10", "\"frames\":432001"), "\"frames\""},
        {with("\"frames\":10", "\"frames\":-1"), "\"frames\""},
        {with("\"score\":0", "\"score\":1.5"), "\"score\" must be a whole number"},
        {with("\"random\":\"", "\"random\":\"zz"), "\"random\""},
        {with("\"events\":\"\"", "\"events\":\"5 d 1 2\\n6 u\\n\""), "outside 1..10"},
        {with("\"events\":\"\"", "\"events\":\"11 d 1 2\\n\""), "frame step"},
        {with("\"events\":\"\"", "\"events\":\"1 d 1 nan\\n\""), "position"},
        {with("\"events\":\"\"", "\"events\":\"1 c 0\\n\""), "button name"},
        {with("\"events\":\"\"", "\"events\":\"1 c 0 Bad\\u0001Name\\n\""), "button name"},
        {with("\"events\":\"\"", "\"events\":\"1 z\\n\""), "unknown event"},
        {with("\"events\":\"\"", "\"events\":\"1 u 0 9\\n\""), "unexpected text"},
        {with("\"frameTimes\":\"\"", "\"frameTimes\":\"9*f\""), "9 frame times for 10"},
        {with("\"frameTimes\":\"\"", "\"frameTimes\":\"10*200000\""), "frame time from 0"},
        {with("\"frameTimes\":\"\"", "\"frameTimes\":\"9*f 2*f\""), "more frame times"},
        {with("\"frameTimes\":\"\"", "\"frameTimes\":\"10*x7ff8000000000000\""), "frame time"},
        {with("\"abilities\":0", "\"abilities\":0,\"cheat\":true"), "unknown field \"cheat\""},
        {with("\"pointer\":[0.0,0.0]", "\"pointer\":[0.0]"), "\"pointer\""},
        // One game, one text: other writings of the same values are refused.
        {with("\"events\":\"\"", "\"events\":\"1 d 1.0 2\\n\""), "as the game writes them"},
        {with("\"events\":\"\"", "\"events\":\"1  u\\n\""), "as the game writes them"},
        {with("\"frameTimes\":\"\"", "\"frameTimes\":\"10*f\""), "as the game writes them"},
        {with("\"pointer\":[0.0,0.0]", "\"pointer\":[0.1,0.0]"), "the game's own numbers"},
        {with("0000000000000001", "000000000000000A"), "lower case"},
        {std::string(RunRecord::kMaxBytes + 1, ' '), "larger than"},
    };
    for (const auto& c : cases) {
        // A message left from the case before could otherwise satisfy the search below.
        error.clear();
        // The cut keeps the oversized case, more than kMaxBytes of blanks, from flooding the
        // output when it fails.
        EXPECT_FALSE(RunRecord::Parse(c.text, &error).has_value()) << c.text.substr(0, 200);
        EXPECT_NE(error.find(c.says), std::string::npos)
            << "said \"" << error << "\", not \"" << c.says << "\"";
    }
}

TEST(RunRecordTest, BoardsAndTheDailyStateFollowTheSceneAndDate) {
    EXPECT_EQ(grubtide::BoardOf("TestScene", ""), "endless");
    EXPECT_EQ(grubtide::BoardOf("TestScene 1", ""), "pizza");
    EXPECT_EQ(grubtide::BoardOf("TestScene 2", ""), "braai");
    EXPECT_EQ(grubtide::BoardOf("TestScene", "2026-12-30"), "daily-2026-12-30");
    // Dailies are played in TestScene alone, so a date with another scene has no board, and the
    // answer is an empty name.
    EXPECT_EQ(grubtide::BoardOf("TestScene 2", "2026-12-30"), "");
    EXPECT_EQ(grubtide::BoardOf("MenuScene", ""), "");
    // The state must depend on nothing but the date, so that every player of a day gets the same
    // game and a verifier can derive it again.
    EXPECT_EQ(grubtide::DailyRandomState("2026-12-30"), grubtide::DailyRandomState("2026-12-30"));
    EXPECT_NE(grubtide::DailyRandomState("2026-12-30"), grubtide::DailyRandomState("2026-12-31"));
    // 2028 is a leap year and 2027 is not, so the day is checked against the real calendar. The
    // month and day also need both digits.
    EXPECT_TRUE(grubtide::IsDate("2028-02-29"));
    EXPECT_FALSE(grubtide::IsDate("2027-02-29"));
    EXPECT_FALSE(grubtide::IsDate("2027-1-01"));
}

}  // namespace

namespace {

// The bot clicks between frames, fires abilities, pauses and continues: its runs replay too, up
// to their first end panels.
TEST(RunReplayBotTest, TheBotsRunsReplayToTheirEndPanels) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("run-replay-bot");
    const Played played = Play({"--bot", "--seed", "4", "--frames", "80000"}, "", temp.Path());
    ASSERT_TRUE(played.last.has_value());
    std::vector<RunRecord> records = played.newBests;
    // A last run that was continued would be refused by the verifier, so it is left out. One
    // without continues may already be among the new bests; it is then just verified twice.
    if (played.last->continues == 0) {
        records.push_back(*played.last);
    }
    int clicks = 0;
    int abilities = 0;
    for (const RunRecord& record : records) {
        for (const RunEvent& e : record.events) {
            clicks += e.op == RunEvent::Op::ClickBefore ? 1 : 0;
        }
        abilities += record.abilities;
        const grubtide::Verdict v = Verify(record);
        EXPECT_TRUE(v.accepted) << record.scene << " at frame " << record.frames << ": "
                                << v.reason;
    }
    // Both totals guard the test itself: records without clicks or abilities would replay without
    // trying what this test is about.
    EXPECT_GT(clicks, 0) << "the bot's clicks are in its records";
    EXPECT_GT(abilities, 0);
}

// A window's frames are never quite 1/60 s: whole microseconds around it, and now and then a
// stall. The platform of a window run without a window, its frame times from a seed.
class JitteryWindow final : public engine::Platform {
public:
    bool Start(engine::Engine& /*engine*/, std::string* /*error*/) override { return true; }
    bool PollEvents(engine::Engine& /*engine*/) override { return true; }
    // About one frame in fifty is a stall of 30 to 90 ms; the others lie around the 16667
    // microseconds of 1/60 s. The draw is a whole number of microseconds, so 16712 becomes
    // 0.016712 s. Even the longest stall stays below the 200000 microseconds that the parser
    // refuses.
    double FrameTime(engine::Engine& /*engine*/) override {
        const int micros =
            jitter_.Range(0, 50) == 0 ? jitter_.Range(30000, 90000) : jitter_.Range(15900, 17500);
        return micros * 1e-6;
    }
    void EndFrame(engine::Engine& /*engine*/) override {}
    bool Screenshot(engine::Engine& /*engine*/, const std::string& /*path*/,
                    std::string* error) override {
        *error = "no window";
        return false;
    }

private:
    // A fixed seed gives the same uneven times on each run of the test, so a failure can be
    // repeated.
    engine::Random jitter_{77};
};

TEST(RunReplayBotTest, AWindowRunsUnevenFramesAreRecordedAndReplayExactly) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("run-replay-window");
    // The bot's aimed play with no pauses, so the game goes on to its end panel.
    const std::vector<std::string> args = {
        "--scene",  "TestScene", "--seed",     "4",
        "--frames", "60000",     "--pref-dir", (temp.Path() / "pref").string()};
    // The hooks hold shares of this object, so it stays valid for as long as a hook may still be
    // called.
    auto played = std::make_shared<Played>();
    const engine::RunResult result = grubtide::RunGame(args, [played](engine::RunnerSetup& setup) {
        setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        // The arguments have no "--headless", so the runner asks for a window platform and gets
        // this one, which opens none.
        setup.windowPlatform = [](const engine::RunnerOptions&, std::string*) {
            return std::unique_ptr<engine::Platform>(std::make_unique<JitteryWindow>());
        };
        auto bot = std::make_shared<grubtide::BotPlayer>(
            4, grubtide::BotPlayer::Options{grubtide::BotPlayer::Style::Aim, false});
        // The hook already in the set-up is kept and called first, so the app's own work after a
        // frame is done before the bot acts. Replacing it outright would drop that work.
        auto after = setup.afterFrame;
        setup.afterFrame = [after, bot](engine::Engine& e) {
            after(e);
            bot->AfterFrame(e);
        };
        auto created = setup.onEngineCreated;
        setup.onEngineCreated = [created, played](engine::Engine& e,
                                                  const engine::RunnerOptions& o) {
            // The app's hook has to run before the run book is looked up, because the result is
            // used at once.
            created(e, o);
            grubtide::RunBook::Of(e)->OnNewBest(
                [played](const RunRecord& r) { played->newBests.push_back(r); });
        };
    });
    ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;
    // Without a recorded game the loop below would check nothing and the test would pass.
    ASSERT_FALSE(played->newBests.empty()) << "the game did not end in 60000 frames";
    for (const RunRecord& record : played->newBests) {
        // Uneven frames need one time for each frame of the run, whereas a headless record leaves
        // the list empty.
        ASSERT_EQ(record.frameTimes.size(), static_cast<std::size_t>(record.frames));
        const grubtide::Verdict v = Verify(record);
        EXPECT_TRUE(v.accepted) << record.scene << " at frame " << record.frames << ": "
                                << v.reason;
        // The same record replayed at a steady 1/60 s is another game.
        RunRecord steady = record;
        // An empty list means steady frames, so the same events now meet a game that moves by
        // other time steps. The refusal shows that the recorded times really drive the replay.
        steady.frameTimes.clear();
        EXPECT_FALSE(Verify(steady).accepted) << record.scene << " at frame " << record.frames;
    }
}

}  // namespace
