// Scripted input reaches the engine on the frame it names: touches through Input, clicks and
// texts through the controls, with warnings for controls that are not there.
#include "engine/platform/HeadlessPlatform.h"
#include "EngineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"

using engine::HeadlessPlatform;
using engine::InputScript;
using engine::LogCapture;
using enginetest::EngineTest;

namespace {

// Notes what touch 0 looks like in each frame's every-frame hook.
class TouchWatcher : public engine::Component {
public:
    std::vector<std::string> seen;
    void OnFrame() override {
        auto& input = GetEngine().GetInput();
        std::string s = std::to_string(GetEngine().GetTime().FrameCount()) + ":";
        // Without a touch the entry stays a bare frame number such as "1:", which still shows that
        // the hook ran in that frame.
        if (input.TouchCount() > 0) {
            // The phase's numeric value indexes this table, so the order of the names has to match
            // the order of the phase's enumerators.
            static const char* kNames[] = {"began", "moved", "stationary", "ended"};
            const auto t = input.GetTouch(0);
            s += std::string(kNames[static_cast<int>(t.phase)]) + "@" +
                 std::to_string(static_cast<int>(t.position.x)) + "," +
                 std::to_string(static_cast<int>(t.position.y));
        }
        seen.push_back(s);
    }
};

class HeadlessPlatformTest : public EngineTest {
protected:
    // Runs frames through the platform as the runner's loop does.
    void Play(const std::string& scriptText, int frames) {
        std::string error;
        auto script = InputScript::Parse(scriptText, &error);
        // A failed ASSERT leaves Play only, not the test that called it, so the caller's later
        // expectations still run.
        ASSERT_TRUE(script) << error;
        HeadlessPlatform platform(std::move(*script));
        ASSERT_TRUE(platform.Start(*eng, &error));
        for (int i = 0; i < frames; ++i) {
            // Events are polled before the frame runs, so input scripted for frame N is in place
            // when the hooks of frame N look at it.
            ASSERT_TRUE(platform.PollEvents(*eng));
            eng->Frame(platform.FrameTime(*eng));
            platform.EndFrame(*eng);
        }
    }
    // A button a finger can tap: a 100 x 100 image, each new one right of the last.
    engine::Button& AddButton(const std::string& name, std::vector<std::string>* clicks) {
        auto& o = eng->CreateObject(name);
        // The counter grows with each call, so centres fall at x 100, 220, 340 and so on. With
        // images 100 wide that leaves 20 units between neighbours, and no button covers another by
        // accident.
        o.GetTransform().SetPosition({100.0f + 120.0f * static_cast<float>(buttons_++), 960, 0});
        o.AddComponent<engine::Image>()->size = {100, 100};
        auto* b = o.AddComponent<engine::Button>();
        // The listener keeps its own copy of the name but only a pointer to the click list, so the
        // list must outlive any click.
        b->onClick.AddListener([this, clicks, name] {
            clicks->push_back(name + "@" + std::to_string(eng->GetTime().FrameCount()));
        });
        return *b;
    }

private:
    int buttons_ = 0;
};

TEST_F(HeadlessPlatformTest, TouchesArriveOnTheirFrames) {
    auto* w = eng->CreateObject("watcher").AddComponent<TouchWatcher>();
    Play("2 down 100 200\n3 move 150 250\n5 up\n", 6);
    // Frame 4 has no event, so the finger held since frame 3 reads as stationary. The release on
    // frame 5 still shows the touch at its last position, and only in frame 6 is it gone.
    const std::vector<std::string> expected = {
        "1:", "2:began@100,200", "3:moved@150,250", "4:stationary@150,250", "5:ended@150,250",
        "6:"};
    EXPECT_EQ(w->seen, expected);
    // Time advances by a fixed 1/60 second per frame, so six frames make 0.1 second however fast
    // the test runs.
    EXPECT_DOUBLE_EQ(eng->GetTime().RealTime(), 6.0 / 60.0);
}

TEST_F(HeadlessPlatformTest, ClicksFireActiveInteractableButtonsInsideTheirFrame) {
    std::vector<std::string> clicks;
    AddButton("Play Button", &clicks);
    // The next three buttons are each switched off in a different place: the interactable flag,
    // the object and the component. Only the inactive object counts as not found; the other two
    // are found and then refused, which gives a different warning.
    AddButton("Locked", &clicks).interactable = false;
    AddButton("Hidden", &clicks).GetGameObject().SetActive(false);
    AddButton("Off", &clicks).SetEnabled(false);
    eng->CreateObject("Twin");  // no button: the next object of that name has one
    AddButton("Twin", &clicks);
    eng->CreateObject("Label");

    LogCapture log;
    Play(
        "3 click Play Button\n"
        "4 click Locked\n"
        "4 click Hidden\n"
        "5 click Off\n"
        "5 click Twin\n"
        "6 click Label\n"
        "6 click Nobody\n"
        "7 click Play Button\n",
        8);
    const std::vector<std::string> expectedClicks = {"Play Button@3", "Twin@5", "Play Button@7"};
    EXPECT_EQ(clicks, expectedClicks);
    const std::vector<std::string> expectedLog = {
        "Script line 2 (frame 4): click \"Locked\": the button is not interactable or is "
        "switched off",
        "Script line 3 (frame 4): click \"Hidden\": no active object by that name has a button",
        "Script line 4 (frame 5): click \"Off\": the button is not interactable or is switched off",
        "Script line 6 (frame 6): click \"Label\": no active object by that name has a button",
        "Script line 7 (frame 6): click \"Nobody\": no active object by that name has a button",
    };
    // The whole list is compared, so the three clicks that succeed must log nothing.
    EXPECT_EQ(log.Texts(), expectedLog);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.level, engine::LogLevel::Warning);
    }
}

// A click plays as a tap at the button's centre: under a panel, slid off the screen or with
// nothing to tap it presses nothing and says what a tap there meets; of two buttons of one
// name the one a finger can reach is pressed.
TEST_F(HeadlessPlatformTest, AClickRefusesWhatATapAtTheButtonsCentreWouldNotPress) {
    std::vector<std::string> clicks;
    engine::Button& covered = AddButton("Covered", &clicks);
    auto& panel = eng->CreateObject("Settings Panel");
    // The panel shares the button's centre and its 400 x 400 image, on a canvas with sorting order
    // 30, hides the 100 x 100 button completely.
    panel.AddComponent<engine::Canvas>()->sortingOrder = 30;
    panel.GetTransform().SetPosition(covered.GetTransform().Position());
    panel.AddComponent<engine::Image>()->size = {400, 400};
    // World y points up and screen y points down over a height of 1920, so 2400 becomes 1920 -
    // 2400 = -480, the centre named in the warning.
    AddButton("Slid Away", &clicks).GetTransform().SetPosition({540, 2400, 0});
    eng->CreateObject("Bare").AddComponent<engine::Button>();
    // The first Twin lies under the panel, which reaches from x -100 to 300. The second keeps its
    // place as the fourth button, at x 100 + 3 * 120 = 460, clear of the panel, so a tap can reach
    // it.
    AddButton("Twin", &clicks).GetTransform().SetPosition(covered.GetTransform().Position());
    AddButton("Twin", &clicks);

    LogCapture log;
    Play("2 click Covered\n2 click Slid Away\n2 click Bare\n3 click Twin\n", 4);
    EXPECT_EQ(clicks, std::vector<std::string>{"Twin@3"});
    // The count is asserted because the lines below index the list.
    ASSERT_EQ(log.Texts().size(), 3u) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Texts()[0],
              "Script line 1 (frame 2): click \"Covered\": refused, a finger could not press it: "
              "a tap at its centre (100, 960) lands on \"Settings Panel\"");
    EXPECT_EQ(log.Texts()[1],
              "Script line 2 (frame 2): click \"Slid Away\": refused, a finger could not press "
              "it: its centre (540, -480) is off the screen");
    EXPECT_EQ(log.Texts()[2],
              "Script line 3 (frame 2): click \"Bare\": refused, a finger could not press it: it "
              "has nothing to tap");
}

TEST_F(HeadlessPlatformTest, TextSetsTheInputFieldOnItsFrame) {
    auto* field = eng->CreateObject("Email Field").AddComponent<engine::InputField>();
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&] {
        changes.push_back(field->text + "@" + std::to_string(eng->GetTime().FrameCount()));
    });
    LogCapture log;
    // Nothing after the equals sign means empty text. Clearing the field is a change too, so the
    // listener records "@4".
    Play("2 text Email Field = ada@example.com\n3 text Password = x\n4 text Email Field =\n", 5);
    const std::vector<std::string> expected = {"ada@example.com@2", "@4"};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "Script line 2 (frame 3): text \"Password\": no active object by "
                               "that name has an input field"}));
}

TEST_F(HeadlessPlatformTest, ScreenshotNeedsARenderer) {
    HeadlessPlatform bare;
    std::string error;
    EXPECT_FALSE(bare.Screenshot(*eng, "shot.png", &error));
    EXPECT_EQ(error,
              "cannot write the screenshot \"shot.png\": this headless run has no renderer to "
              "capture a frame from");

    std::string captured;
    // The capture function writes no file here. It keeps the path it was given, and its true
    // becomes the result of Screenshot.
    HeadlessPlatform withCapture({}, [&](engine::Engine&, const std::string& path, std::string*) {
        captured = path;
        return true;
    });
    EXPECT_TRUE(withCapture.Screenshot(*eng, "shot.png", &error));
    EXPECT_EQ(captured, "shot.png");
}

}  // namespace
