// The engine hold of full-screen overlays: while an object holds the engine only it runs, game
// time stands still without a change of time scale, and no input reaches the game.
#include <algorithm>

#include "EngineFixture.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/runner/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

using engine::Component;
using engine::NextFrame;
using engine::Routine;
using enginetest::EngineTest;
using enginetest::Probe;

namespace {

// Checks which calls still reach objects while an overlay holds the engine or the window is away.
// Each test builds objects, advances frames and compares counts from before and after a Hold,
// Release or SetAway. Probe hooks land in the fixture's shared journal, which is cleared at the
// start of a phase so that Count sees that phase alone. Routines and physics-step touches leave no
// journal entries, so they are counted by small components of their own. The last test lets a
// headless platform feed scripted clicks before each frame.
class FrameCounter : public Component {
public:
    int ticks = 0;
    Routine Count() {
        co_await engine::BindTo{this};
        while (true) {
            // Waits before counting, so starting the routine adds nothing; each tick stands for
            // one resume.
            co_await NextFrame{};
            ++ticks;
        }
    }
};

// Notes each physics step's touch phases: "E" for a release.
class StepTouches : public Component {
public:
    // One character per touch per physics step. A "t" covers every phase other than Ended, so a
    // touch held over three steps reads "ttt".
    std::string seen;
    void OnPhysicsStep() override {
        for (const auto& t : GetEngine().GetInput().Touches()) {
            seen += t.phase == engine::TouchPhase::Ended ? "E" : "t";
        }
    }
};

class EngineHoldTest : public EngineTest {
protected:
    // Compares whole entries, so the name and the hook must both match: "game.OnFrame" does not
    // count "child.OnFrame".
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(EngineHoldTest, HeldFramesRunOnlyTheHolderAndGameTimeStandsStill) {
    auto& game = eng->CreateObject("game");
    game.AddComponent<Probe>(&journal, "game");
    auto* counter = game.AddComponent<FrameCounter>();
    counter->StartRoutine(counter->Count());
    auto& overlay = eng->CreateObject("overlay");
    auto& child = eng->CreateObject("overlay child");
    // The probe sits on a child of the holder, so the test also shows that a hold covers the
    // objects below its holder.
    child.GetTransform().SetParent(&overlay);
    child.AddComponent<Probe>(&journal, "child");
    Frames(3);
    const int ticksBefore = counter->ticks;
    const double scaledBefore = eng->GetTime().ScaledTime();
    const double realBefore = eng->GetTime().RealTime();

    eng->Hold(overlay);
    EXPECT_EQ(eng->Holder(), &overlay);
    journal.clear();
    Frames(30);
    EXPECT_EQ(Count("game.OnFrame"), 0);
    EXPECT_EQ(Count("game.OnPhysicsStep"), 0);
    EXPECT_EQ(Count("child.OnFrame"), 30);
    EXPECT_EQ(counter->ticks, ticksBefore);
    EXPECT_EQ(eng->GetTime().ScaledTime(), scaledBefore);
    EXPECT_EQ(eng->GetTime().DeltaTime(), 0.0);
    EXPECT_EQ(eng->GetTime().TimeScale(), 1.0);
    // Thirty frames of 1/60 s are 0.5 s. Real time is a sum of rounded doubles, hence the
    // tolerance, while scaled time is compared exactly because a held frame must add nothing to
    // it.
    EXPECT_NEAR(eng->GetTime().RealTime() - realBefore, 0.5, 1e-9);

    eng->Release(overlay);
    EXPECT_EQ(eng->Holder(), nullptr);
    journal.clear();
    Frames(3);
    EXPECT_EQ(Count("game.OnFrame"), 3);
    // Three frames bring 0.05 s of game time, more than two steps of 0.02 s, whatever remainder
    // was left from before the hold.
    EXPECT_GT(Count("game.OnPhysicsStep"), 0);
    EXPECT_EQ(counter->ticks, ticksBefore + 3);
}

TEST_F(EngineHoldTest, AComponentThatRunsWhileHeldKeepsItsFrames) {
    auto& mapper = eng->CreateObject("key mapper");
    // The exemption is set on the component, and it covers OnFrame but not the physics step.
    mapper.AddComponent<Probe>(&journal, "mapper")->SetRunsWhileHeld(true);
    eng->CreateObject("game").AddComponent<Probe>(&journal, "game");
    auto& overlay = eng->CreateObject("overlay");
    Frames(1);
    eng->Hold(overlay);
    journal.clear();
    Frames(5);
    EXPECT_EQ(Count("mapper.OnFrame"), 5);
    EXPECT_EQ(Count("mapper.OnPhysicsStep"), 0) << "only the frame hook: the game stands still";
    EXPECT_EQ(Count("game.OnFrame"), 0);
}

// Away (the window lost focus or was minimised): everything waits, the holder and the key
// mappers too; every component hears of the change once, switched-off ones included.
TEST_F(EngineHoldTest, AwayHoldsEverythingAndTellsEachComponentOnce) {
    auto& game = eng->CreateObject("game");
    game.AddComponent<Probe>(&journal, "game");
    game.AddComponent<Probe>(&journal, "off")->SetEnabled(false);
    auto* counter = game.AddComponent<FrameCounter>();
    counter->StartRoutine(counter->Count());
    auto& overlay = eng->CreateObject("overlay");
    overlay.AddComponent<Probe>(&journal, "holder")->SetRunsWhileHeld(true);
    eng->Hold(overlay);
    Frames(2);
    const int ticks = counter->ticks;
    const double scaled = eng->GetTime().ScaledTime();

    journal.clear();
    eng->SetAway(true);
    EXPECT_FALSE(eng->Away()) << "the change waits for the next frame";
    Frames(10);
    EXPECT_TRUE(eng->Away());
    EXPECT_EQ(Count("game.OnAway(true)"), 1);
    EXPECT_EQ(Count("off.OnAway(true)"), 1);
    EXPECT_EQ(Count("holder.OnAway(true)"), 1);
    EXPECT_EQ(Count("holder.OnFrame"), 0);
    EXPECT_EQ(Count("game.OnFrame"), 0);

    // With the hold gone, being away is the one thing left that can keep the game silent in the
    // next ten frames.
    eng->Release(overlay);
    Frames(10);
    EXPECT_EQ(Count("game.OnFrame"), 0) << "no holder, still away";
    EXPECT_EQ(Count("game.OnPhysicsStep"), 0);
    EXPECT_EQ(counter->ticks, ticks);
    EXPECT_EQ(eng->GetTime().ScaledTime(), scaled);

    eng->SetAway(false);
    // The engine is still away, so by the next frame the last request equals its present state and
    // there is no change to tell.
    eng->SetAway(true);  // a blink between two frames changes nothing
    Frames(1);
    EXPECT_EQ(Count("game.OnAway(false)"), 0);
    eng->SetAway(false);
    Frames(3);
    EXPECT_FALSE(eng->Away());
    EXPECT_EQ(Count("game.OnAway(false)"), 1);
    // The journal was last cleared before the away began, so this total covers the 10 + 10 + 1
    // away frames as well: none of them called OnFrame, and each of the three after the return
    // did.
    EXPECT_EQ(Count("game.OnFrame"), 3);
    EXPECT_EQ(counter->ticks, ticks + 3);
}

TEST_F(EngineHoldTest, TheHoldEndsWithItsHolderAndOnlyItsHolderReleasesIt) {
    auto& overlay = eng->CreateObject("overlay");
    auto& other = eng->CreateObject("other");
    eng->Hold(overlay);
    eng->Release(other);
    EXPECT_EQ(eng->Holder(), &overlay);
    // Destroy takes effect at the end of a frame, so the hold needs that frame to end; afterwards
    // Holder must not point at a deleted object.
    eng->Destroy(overlay);
    Frames(1);  // end-of-frame destroys still happen in a held frame
    EXPECT_EQ(eng->Holder(), nullptr);
}

TEST_F(EngineHoldTest, ATapDuringTheHoldNeverReachesALaterPhysicsStep) {
    auto* steps = eng->CreateObject("game").AddComponent<StepTouches>();
    auto& overlay = eng->CreateObject("overlay");
    Frames(2);
    eng->Hold(overlay);
    // Press and release fall into two separate held frames. The five free frames after the release
    // bring about 0.083 s, enough for four physics steps, and an Ended phase kept back during the
    // hold would show in them as "E".
    eng->GetInput().PointerDown(0, {540, 960});
    Frames(1);
    eng->GetInput().PointerUp(0);
    Frames(1);
    eng->Release(overlay);
    Frames(5);
    EXPECT_EQ(steps->seen.find('E'), std::string::npos) << steps->seen;
}

TEST_F(EngineHoldTest, ScriptedClicksReachOnlyTheHoldersButtons) {
    std::vector<std::string> clicks;
    auto& overlay = eng->CreateObject("overlay");
    auto& close = eng->CreateObject("Close");
    close.GetTransform().SetParent(&overlay);
    close.GetTransform().SetPosition({540, 300, 0});
    close.AddComponent<engine::Image>()->size = {200, 200};
    close.AddComponent<engine::Button>()->onClick.AddListener([&] { clicks.push_back("close"); });
    auto& game = eng->CreateObject("Game Button");
    // The buttons stand 1200 units apart and are 200 high, so they cannot overlap and a click on
    // one cannot land on the other.
    game.GetTransform().SetPosition({540, 1500, 0});
    game.AddComponent<engine::Image>()->size = {200, 200};
    game.AddComponent<engine::Button>()->onClick.AddListener([&] { clicks.push_back("game"); });
    eng->Hold(overlay);

    std::string error;
    auto script = engine::InputScript::Parse("1 click Game Button\n2 click Close\n", &error);
    ASSERT_TRUE(script) << error;
    engine::HeadlessPlatform platform(std::move(*script));
    // Has to exist before the frames run, since the refused click is reported while they do.
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        // Events are polled ahead of the frame, so scripted input for a frame is in place when
        // that frame runs.
        ASSERT_TRUE(platform.PollEvents(*eng));
        eng->Frame(platform.FrameTime(*eng));
    }
    EXPECT_EQ(clicks, std::vector<std::string>{"close"});
    EXPECT_TRUE(log.Contains(
        "Script line 1 (frame 1): click \"Game Button\": ignored, a full-screen overlay holds "
        "the game"));
}

}  // namespace
