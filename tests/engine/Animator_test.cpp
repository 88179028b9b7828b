// Bool parameters driving small clips: which clip plays, what each kind moves, and time.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/anim/AnimClip.h"
#include "engine/anim/Animator.h"

using enginetest::EngineTest;

namespace {

// Fixture with one object at (540, 960, 0), to which tests add clips and animators through the
// helpers below. They start clips by SetBool, Play, playOnStart or playOnEnable, step time in
// frames of 0.1 s and read back position, scale and Look(). The rest position is not the origin,
// so a slide that wrote its offset instead of adding it to the rest position would show.
class AnimatorTest : public EngineTest {
protected:
    AnimatorTest() {
        object = &eng->CreateObject("Pause Panel");
        object->GetTransform().SetPosition({540, 960, 0});
    }
    // Adds a clip to the fixture's object and returns it by reference, so a test can fill in the
    // remaining fields before the clip plays. Names need not be unique: clips that share one play
    // together.
    engine::AnimClip& Clip(const char* name, const char* kind, float duration = 1.0f) {
        auto* c = object->AddComponent<engine::AnimClip>();
        c->name = name;
        c->kind = kind;
        c->duration = duration;
        return *c;
    }
    // The lists go together: with {"IsPaused"}, {"In"}, {"Out"}, turning IsPaused on plays "In"
    // and turning it off plays "Out". A list may be left empty when a test needs no clip for that
    // side.
    engine::Animator& Make(std::vector<std::string> parameters, std::vector<std::string> whenTrue,
                           std::vector<std::string> whenFalse) {
        auto* a = object->AddComponent<engine::Animator>();
        a->parameters = std::move(parameters);
        a->whenTrue = std::move(whenTrue);
        a->whenFalse = std::move(whenFalse);
        return *a;
    }
    // Frames of 0.1 s: clip times below are exact multiples.
    void Seconds(double s) { Frames(static_cast<int>(s * 10.0 + 0.5), 0.1); }
    [[nodiscard]] engine::Vec3 Position() const { return object->GetTransform().LocalPosition(); }

    // Belongs to the engine, not to the fixture. A test that replaces eng must point this at an
    // object of the new engine before it calls a helper.
    engine::GameObject* object = nullptr;
};

TEST_F(AnimatorTest, ABoolPlaysItsTrueClipAndItsFalseClipOnlyWhenItChanges) {
    auto& in = Clip("In", "slide");
    in.offsetFrom = {0, -1000, 0};
    auto& out = Clip("Out", "slide");
    out.offsetTo = {0, -1000, 0};
    auto& animator = Make({"IsPaused"}, {"In"}, {"Out"});
    Frames(1);
    animator.SetBool("IsPaused", false);  // already false: nothing plays
    EXPECT_EQ(animator.CurrentClip(), "");
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0}));

    // No frame runs between this call and the position check, so SetBool itself has to apply the
    // first pose: 960 - 1000 = -40.
    animator.SetBool("IsPaused", true);
    EXPECT_TRUE(animator.GetBool("IsPaused"));
    EXPECT_EQ(animator.CurrentClip(), "In");
    EXPECT_EQ(Position(), (engine::Vec3{540, -40, 0})) << "the first pose applies at once";
    Seconds(0.5);
    // Half of the 1 s slide from -40 to 960: -40 + 500 = 460.
    EXPECT_NEAR(Position().y, 460.0f, 1e-3f);
    // Brings the total to 1.1 s, one frame past the end, so the exact comparison below also rules
    // out an overshoot.
    Seconds(0.6);
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0})) << "holds the end";
    EXPECT_FALSE(animator.IsPlaying());

    animator.SetBool("IsPaused", true);  // unchanged: no restart
    EXPECT_FALSE(animator.IsPlaying());
    animator.SetBool("IsPaused", false);
    EXPECT_EQ(animator.CurrentClip(), "Out");
    // Ten frames cover the whole clip. "Out" runs from rest to its offsetTo, so it ends at 960 -
    // 1000 = -40 and stays there.
    Seconds(1.0);
    EXPECT_EQ(Position(), (engine::Vec3{540, -40, 0}));
}

TEST_F(AnimatorTest, EachKindMovesWhatItNames) {
    // The want fields hold the expected look, with 1, 1 and 0 as the values at rest. Each row
    // therefore also checks that a kind leaves the other two outputs alone.
    struct Case {
        const char* kind;
        float from;
        float to;
        bool pingPong;
        double at;  // seconds into a 1 s clip
        float wantScale;
        float wantAlpha;
        float wantFlash;
    };
    // With pingPong the value reaches `to` at half time and is back at `from` at the end: the
    // flash from 0 to 1 is at 0.4 after 0.2 s, and the first pulse is at 2 after 0.5 s but at 1
    // after 1 s. Without it the value runs straight through: 0.2 to 1.2 gives 0.7 half-way.
    const Case cases[] = {
        {"pulse", 1.0f, 2.0f, true, 0.5, 2.0f, 1.0f, 0.0f},
        {"pulse", 1.0f, 2.0f, true, 1.0, 1.0f, 1.0f, 0.0f},
        {"pulse", 0.2f, 1.2f, false, 0.5, 0.7f, 1.0f, 0.0f},
        {"fade", 1.0f, 0.0f, false, 0.3, 1.0f, 0.7f, 0.0f},
        {"flash", 0.0f, 1.0f, true, 0.2, 1.0f, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        // A new engine for each row, so no clip named "Go" from an earlier row can play along. The
        // old objects go with the old engine, which is why object is set again next.
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{1, prefDir});
        object = &eng->CreateObject("Lid");
        // A rest scale other than 1 tells multiplying from overwriting: a pulse value of 0.7 must
        // give 1.4 here.
        object->GetTransform().SetLocalScale({2, 2, 1});
        auto& clip = Clip("Go", c.kind);
        clip.from = c.from;
        clip.to = c.to;
        clip.pingPong = c.pingPong;
        auto& animator = Make({}, {}, {});
        animator.Play("Go");
        Seconds(c.at);
        const std::string what = std::string(c.kind) + " at " + std::to_string(c.at);
        EXPECT_NEAR(object->GetTransform().LocalScale().x, 2.0f * c.wantScale, 1e-4f) << what;
        EXPECT_NEAR(animator.Look().alpha, c.wantAlpha, 1e-4f) << what;
        EXPECT_NEAR(animator.Look().flashMix, c.wantFlash, 1e-4f) << what;
    }
}

TEST_F(AnimatorTest, ClipsOfOneNamePlayTogetherAndStoppingPutsTheObjectBack) {
    auto& grow = Clip("Boom", "pulse", 0.4f);
    grow.from = 0.5f;
    grow.to = 1.5f;
    // Only `to` is set. The alpha of 0.5 expected half-way means the fade starts from 1 by
    // default.
    Clip("Boom", "fade", 0.4f).to = 0.0f;
    auto& shake = Clip("Shake", "shake", 1.0f);
    shake.loop = true;
    auto& animator = Make({}, {}, {});
    // Must be set before the first frame, because that is when the animator starts and plays it.
    animator.playOnStart = "Boom";
    Seconds(0.2);  // starts in the first frame, then advances 0.1 s a frame
    EXPECT_NEAR(object->GetTransform().LocalScale().x, 1.0f, 1e-4f);  // 0.5 + (1.5 - 0.5) / 2
    EXPECT_NEAR(animator.Look().alpha, 0.5f, 1e-4f);
    // Playing another name ends both "Boom" clips in mid-run, and what they changed has to go back
    // to rest although "Shake" touches neither scale nor alpha.
    animator.Play("Shake");
    Seconds(0.3);
    EXPECT_NE(Position(), (engine::Vec3{540, 960, 0})) << "shaking";
    EXPECT_EQ(object->GetTransform().LocalScale(), (engine::Vec3{1, 1, 1}))
        << "the pulse no longer plays: scale back at rest";
    EXPECT_TRUE(animator.Look().Neutral());
    // The shake loops and would not end by itself. Stop has to take its offset away exactly, hence
    // the strict comparison.
    animator.Stop();
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0}));
    EXPECT_FALSE(animator.IsPlaying());
}

// A panel that arrives each time it is shown: the clip restarts on every enable and holds its
// first pose through the delay.
TEST_F(AnimatorTest, PlayOnEnableRestartsADelayedClipEachTimeTheObjectIsShown) {
    auto& arrive = Clip("Arrive", "slide", 0.5f);
    arrive.offsetFrom = {0, -1000, 0};
    // Counted from the moment of showing, the clip waits until 0.5 s and then slides until 1.0 s.
    // The checks below fall at 0, 0.5, 0.8 and 1.1 s.
    arrive.delay = 0.5f;
    auto& animator = Make({}, {}, {});
    animator.playOnEnable = "Arrive";
    // The object is active when the animator is added. Hiding it first makes the first pass of the
    // loop a real change from hidden to shown.
    object->SetActive(false);
    Frames(1);
    // The second pass finds a clip that has already run to its end, so it fails if showing the
    // object resumes the clip instead of restarting it.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        object->SetActive(true);
        EXPECT_EQ(animator.CurrentClip(), "Arrive");
        EXPECT_EQ(Position(), (engine::Vec3{540, -40, 0})) << "out of sight at once";
        Seconds(0.5);
        EXPECT_EQ(Position(), (engine::Vec3{540, -40, 0})) << "still waiting";
        EXPECT_TRUE(animator.IsPlaying());
        Seconds(0.3);
        // 0.8 s after showing, 0.3 s of the 0.5 s slide have passed: -40 + 0.6 * 1000 = 560.
        EXPECT_NEAR(Position().y, 560.0f, 1e-3f) << "three fifths of the way";
        Seconds(0.3);
        EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0}));
        EXPECT_FALSE(animator.IsPlaying());
        object->SetActive(false);
    }
}

TEST_F(AnimatorTest, FrozenTimeStopsScaledClipsButNotUnscaledOnes) {
    auto& scaled = Clip("Scaled", "fade");
    scaled.to = 0.0f;
    auto& animator = Make({"Height Limit"}, {"Scaled"}, {});
    // A second object with its own animator, so each fade has its own Look to read. Clip() adds to
    // the fixture's object only, so this clip is filled in by hand.
    engine::GameObject& lid = eng->CreateObject("Lid");
    auto* lose = lid.AddComponent<engine::AnimClip>();
    lose->name = "Lose";
    lose->kind = "fade";
    lose->to = 0.0f;
    lose->duration = 1.0f;
    lose->unscaledTime = true;
    auto* lidAnimator = lid.AddComponent<engine::Animator>();
    // Set before either clip starts, so no scaled time can reach them.
    eng->GetTime().SetTimeScale(0.0);
    animator.SetBool("Height Limit", true);
    lidAnimator->Play("Lose");
    Seconds(0.5);
    // Five frames pass. The scaled fade stays at its first value, 1, while the unscaled one gets
    // half-way from 1 to 0.
    EXPECT_NEAR(animator.Look().alpha, 1.0f, 1e-4f);
    EXPECT_NEAR(lidAnimator->Look().alpha, 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, UnknownNamesAreReportedOnceAndChangeNothing) {
    engine::LogCapture log;
    auto& animator = Make({"IsPaused"}, {"Nowhere"}, {});
    // Added after the animator and still found by Play: the message expected below is about its
    // kind, not about a missing clip.
    Clip("Bad", "wobble");
    animator.Play("Bad");
    animator.Play("Bad");
    EXPECT_EQ(
        log.Count(
            "AnimClip \"Bad\" on \"Pause Panel\": unknown kind \"wobble\" (use pulse, fade, slide, "
            "shake or flash); the clip does nothing"),
        1);
    animator.SetBool("Paused", true);
    animator.SetBool("Paused", false);
    EXPECT_EQ(log.Count("Animator on \"Pause Panel\" has no parameter \"Paused\""), 1);
    EXPECT_FALSE(animator.GetBool("Paused"));
    // The parameter exists but the clip it names does not, so the message comes when the change
    // tries to play it.
    animator.SetBool("IsPaused", true);
    EXPECT_TRUE(log.Contains("Animator on \"Pause Panel\" has no clip \"Nowhere\""));
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0}));
}

// Reduced motion: nothing shakes, pulses or slides; what leads somewhere is there at once after
// its delay; colour flashes and looping fades play as ever.
TEST_F(AnimatorTest, ReducedMotionStillsMovementAndShowsWhereClipsLead) {
    eng->SetReduceMotion(true);
    auto& in = Clip("In", "slide", 0.4f);
    in.offsetFrom = {0, 500, 0};
    // Without reduced motion the slide would be a quarter done at 0.4 s, at 1460 - 125 = 1335. The
    // check there expects 960, the end pose, as soon as the delay is over.
    in.delay = 0.3f;
    auto& pop = Clip("In", "pulse", 0.4f);
    pop.from = 0.2f;
    pop.to = 1.0f;
    auto& ready = Clip("Ready", "pulse");
    // A loop has no end to jump to, so under reduced motion the pulse stays at the rest scale
    // rather than at its `to` of 1.5.
    ready.loop = true;
    ready.from = 1.0f;
    ready.to = 1.5f;
    auto& shake = Clip("Hit", "shake");
    shake.amplitude = 30.0f;
    // Shares its name with the shake, so one Play starts both and shows that motion is held back
    // clip by clip, not name by name.
    auto& flash = Clip("Hit", "flash");
    flash.from = 0.0f;
    flash.to = 1.0f;
    auto& animator = Make({"A"}, {"In"}, {""});
    Frames(1);
    animator.Play("In");
    EXPECT_EQ(Position(), (engine::Vec3{540, 1460, 0})) << "the delay holds the start pose";
    Seconds(0.4);
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0})) << "then it is there, no slide";
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.0f) << "and no pop";
    animator.Play("Ready");
    Seconds(0.5);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.0f) << "a looping pulse rests";
    animator.Play("Hit");
    Seconds(0.2);
    EXPECT_EQ(Position(), (engine::Vec3{540, 960, 0})) << "no shake";
    EXPECT_GT(animator.Look().flashMix, 0.0f) << "a flash is colour, not motion";
}

}  // namespace
