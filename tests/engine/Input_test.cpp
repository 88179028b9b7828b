// Touch phases and the hand-over of a release to exactly one physics step.
#include "EngineFixture.h"

using engine::TouchPhase;
using enginetest::EngineTest;

namespace {

// Records what physics-step code sees of touch 0.
class StepWatcher : public engine::Component {
public:
    std::vector<std::string> seen;  // "<frame>:<phase>" per step with a touch
    void OnPhysicsStep() override {
        auto& input = GetEngine().GetInput();
        if (input.TouchCount() > 0) {
            static const char* kNames[] = {"began", "moved", "stationary", "ended"};
            seen.push_back(std::to_string(GetEngine().GetTime().FrameCount()) + ":" +
                           kNames[static_cast<int>(input.GetTouch(0).phase)]);
        }
    }
};

TEST(InputTest, PhasesFollowTheFingerFrameByFrame) {
    engine::Input in;
    in.PointerDown(0, {10, 10});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    in.PointerMove(0, {20, 10});
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).position, (engine::Vec2{20, 10}));
    in.PointerUp(0);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

TEST(InputTest, FirstFingerStaysTouchZeroAndATapInOneFrameIsNotLost) {
    engine::Input in;
    in.PointerDown(3, {1, 1});
    in.BeginFrame();
    in.PointerDown(7, {2, 2});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).fingerId, 3);
    EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Began);
    in.PointerUp(3);
    in.PointerUp(7);
    in.BeginFrame();
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
    in.PointerDown(0, {5, 5});
    in.PointerUp(0);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
}

class InputLatchTest : public EngineTest {};

TEST_F(InputLatchTest, ReleaseWhileTimeIsFrozenIsNotCarriedOver) {
    auto* w = eng->CreateObject("w").AddComponent<StepWatcher>();
    eng->GetInput().PointerDown(0, {100, 100});
    Frames(3);
    eng->GetTime().SetTimeScale(0.0);
    eng->GetInput().PointerUp(0);
    Frames(1);
    eng->GetTime().SetTimeScale(1.0);
    Frames(5);
    for (auto& s : w->seen) {
        EXPECT_FALSE(s.ends_with(":ended")) << s;
    }
}

TEST_F(InputLatchTest, ReleaseReachesExactlyOnePhysicsStep) {
    // At 60 fps and 50 steps per second, frames 1, 7, 13... have no step and the others one;
    // at 25 fps every frame has two steps.
    struct Case {
        const char* name;
        double dt;
        int releaseFrame;
        std::string expectedEnded;  // the one step that sees the release
    };
    const std::vector<Case> cases = {
        {"release in a frame without a step goes to the next frame's step", 1.0 / 60, 7, "8:ended"},
        {"release in a frame with a step", 1.0 / 60, 3, "3:ended"},
        {"frame with two steps sees it once", 1.0 / 25, 3, "3:ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::EngineConfig config;
        config.prefDir = prefDir;
        engine::Engine e(config);
        auto* w = e.CreateObject("w").AddComponent<StepWatcher>();
        e.GetInput().PointerDown(0, {100, 100});
        for (int f = 1; f <= 10; ++f) {
            if (f == c.releaseFrame) {
                e.GetInput().PointerUp(0);
            }
            e.Frame(c.dt);
        }
        int ended = 0;
        std::string which;
        for (auto& s : w->seen) {
            if (s.ends_with(":ended")) {
                ++ended;
                which = s;
            }
        }
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(which, c.expectedEnded);
    }
}

}  // namespace

namespace {

// Keys and pad buttons, frame by frame: held from the frame after down to the frame after up,
// pressed in the first of those frames, a tap between two frames still a press.
TEST(InputTest, KeysAndPadButtonsAreHeldAndPressedByFrame) {
    struct Step {
        const char* events;  // d down, u up, r repeat, applied before the frame
        bool held, pressed, repeated;
    };
    const Step steps[] = {
        {"", false, false, false},  {"d", true, true, true},    {"", true, false, false},
        {"r", true, false, true},   {"u", false, false, false}, {"du", false, true, true},
        {"r", false, false, false},  // a repeat of a key that is up is nothing
        {"dd", true, true, true},    // a second down while held is no second press
    };
    engine::Input in;
    for (const Step& s : steps) {
        for (const char* e = s.events; *e != 0; ++e) {
            if (*e == 'd') {
                in.KeyDown(engine::Key::Space);
                in.PadButtonDown(engine::PadButton::A);
            } else if (*e == 'u') {
                in.KeyUp(engine::Key::Space);
                in.PadButtonUp(engine::PadButton::A);
            } else {
                in.KeyDown(engine::Key::Space, true);
            }
        }
        in.BeginFrame();
        EXPECT_EQ(in.KeyHeld(engine::Key::Space), s.held) << "after \"" << s.events << "\"";
        EXPECT_EQ(in.KeyPressed(engine::Key::Space), s.pressed) << "after \"" << s.events << "\"";
        EXPECT_EQ(in.KeyRepeated(engine::Key::Space), s.repeated) << s.events;
        EXPECT_EQ(in.PadHeld(engine::PadButton::A), s.held) << s.events;
        EXPECT_EQ(in.PadPressed(engine::PadButton::A), s.pressed) << s.events;
        EXPECT_FALSE(in.KeyHeld(engine::Key::Enter)) << "other keys stay apart";
    }
    in.SetPadAxis(engine::PadAxis::LeftX, 3.0f);
    EXPECT_EQ(in.PadAxisValue(engine::PadAxis::LeftX), 0.0f) << "axes too wait for the frame";
    in.BeginFrame();
    EXPECT_EQ(in.PadAxisValue(engine::PadAxis::LeftX), 1.0f) << "clamped to -1..1";
    in.ReleaseKeysAndPad();
    in.BeginFrame();
    EXPECT_FALSE(in.KeyHeld(engine::Key::Space));
    EXPECT_EQ(in.PadAxisValue(engine::PadAxis::LeftX), 0.0f);
}

TEST(InputTest, ACancelledFingerLeavesWithoutARelease) {
    engine::Input in;
    in.PointerDown(7, {10, 10});
    in.BeginFrame();
    in.PointerCancel(7);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0) << "no Ended phase is ever shown";
    // Cancelled and pressed again before the next frame: a new press.
    in.PointerDown(7, {10, 10});
    in.BeginFrame();
    in.PointerCancel(7);
    in.PointerDown(7, {20, 10});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
}

TEST(KeysTest, NamesRoundTripAndUnknownNamesAreRefused) {
    for (std::size_t i = 0; i < engine::kKeyCount; ++i) {
        const auto k = static_cast<engine::Key>(i);
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(k)), k);
    }
    for (std::size_t i = 0; i < engine::kPadButtonCount; ++i) {
        const auto b = static_cast<engine::PadButton>(i);
        EXPECT_EQ(engine::PadButtonFromName(engine::PadButtonName(b)), b);
    }
    EXPECT_EQ(engine::PadAxisFromName("lefty"), engine::PadAxis::LeftY);
    EXPECT_FALSE(engine::KeyFromName("Left").has_value()) << "names are lower case";
    EXPECT_FALSE(engine::PadButtonFromName("").has_value());
}

}  // namespace
