// The settings panel: volumes heard at once and remembered across runs in their own store,
// reduced motion for the whole game, and the mute buttons' state shown while they keep working.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/flow/MuteManager.h"
#include "game/flow/SettingsPanel.h"

using gametest::GameTest;
using grubtide::SettingsPanel;
namespace fs = std::filesystem;

namespace {

class SettingsPanelTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        grubtide::MuteManager::isMuted = false;
    }
    void TearDown() override {
        grubtide::MuteManager::isMuted = false;
        GameTest::TearDown();
    }
    void Click(std::string_view name) {
        engine::GameObject* o = eng->Find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->GetComponent<engine::Button>()->Click()) << name;
    }
    // A play scene, paused, with the settings opened from the pause panel.
    void OpenFromThePausePanel() {
        Load("TestScene");
        Frames(2);
        Click("PauseBtn");
        Frames(30);
        Click("Pause Settings Button");
        Frames(1);
    }
    std::string Text(std::string_view name) {
        engine::GameObject* o = eng->Find(name);
        return o != nullptr ? o->GetComponent<engine::Text>()->text : "(none)";
    }
    // A finger drags the slider's handle to a share of its width, and lets go.
    void Drag(std::string_view slider, float share) {
        auto* s = eng->Find(slider)->GetComponent<engine::Slider>();
        const engine::UiRect r = s->Rect();
        const float y = engine::kFieldHeight - r.centre.y;
        eng->GetInput().PointerDown(0, {r.centre.x, y});
        Frames(1);
        eng->GetInput().PointerMove(0, {r.centre.x - r.half.x + share * 2 * r.half.x, y});
        Frames(1);
        eng->GetInput().PointerUp(0);
        Frames(2);
    }
};

TEST_F(SettingsPanelTest, VolumesAreHeardAtOnceAndRememberedInTheirOwnStore) {
    Load("MenuScene");
    Frames(2);
    engine::Audio& audio = eng->GetAudio();
    EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.6f) << "the music starts a little under the effects";
    EXPECT_EQ(audio.Music(), "picnic");
    Click("Settings Button");
    Frames(1);
    EXPECT_EQ(Text("Music Slider Value"), "60%");
    Drag("Music Slider", 0.25f);
    EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.25f);
    EXPECT_EQ(Text("Music Slider Value"), "25%");
    Drag("Effects Slider", 0.0f);
    EXPECT_FLOAT_EQ(audio.EffectsVolume(), 0.0f);
    Click("Settings Close Button");
    EXPECT_EQ(eng->Find("Settings Panel"), nullptr);

    // A new start: the preferences come back, from a file of their own.
    Restart();
    EXPECT_FALSE(eng->GetSettings().Has(SettingsPanel::kMusicKey)) << "not in the high scores";
    Load("TestScene");
    Frames(2);
    EXPECT_FLOAT_EQ(eng->GetAudio().MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(eng->GetAudio().EffectsVolume(), 0.0f);
    EXPECT_TRUE(fs::exists(fs::path(prefDir) / "preferences"));
}

TEST_F(SettingsPanelTest, TheMuteButtonsKeepWorkingAndThePanelSaysWhatTheyDid) {
    OpenFromThePausePanel();
    EXPECT_EQ(Text("Settings Mute State"), "Nothing is muted");
    // The pause panel's speaker buttons, behind the settings: pressed as ever.
    ASSERT_TRUE(eng->Find("Sound Button")->GetComponent<engine::Button>()->Click());
    Frames(1);
    EXPECT_TRUE(grubtide::MuteManager::isMuted);
    EXPECT_EQ(Text("Settings Mute State"), "Effects are muted (speaker button)");
    ASSERT_TRUE(eng->Find("Volume Button")->GetComponent<engine::Button>()->Click());
    Frames(1);
    EXPECT_EQ(eng->GetAudio().Volume(), 0.0f);
    EXPECT_EQ(Text("Settings Mute State"), "All sound is muted (speaker button)");
}

TEST_F(SettingsPanelTest, ReducedMotionHoldsStillForTheWholeGameAndIsRemembered) {
    OpenFromThePausePanel();
    EXPECT_EQ(Text("Settings Motion Button Text"), "Off");
    Click("Settings Motion Button");
    EXPECT_TRUE(eng->ReduceMotion());
    EXPECT_EQ(Text("Settings Motion Button Text"), "On");
    Click("Settings Close Button");
    Click("Pause Resume Button");
    Frames(40);

    Restart();
    Load("TestScene");
    Frames(2);
    EXPECT_TRUE(eng->ReduceMotion()) << "remembered across runs";
    engine::GameObject* panel = nullptr;
    Click("PauseBtn");
    Frames(1);
    panel = eng->Find("Pause Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTransform().LocalPosition().y, 960.0f) << "an instant panel: no slide";
}

// Vibration is a switch of its own, remembered across runs; under reduced motion nothing
// vibrates whatever the switch says.
TEST_F(SettingsPanelTest, VibrationIsASwitchRememberedAndStillUnderReducedMotion) {
    OpenFromThePausePanel();
    const auto played = [&] {
        const int before = eng->GetHaptics().Played();
        eng->Vibrate(engine::Haptics::kTick);
        return eng->GetHaptics().Played() - before;
    };
    EXPECT_EQ(Text("Settings Vibration Button Text"), "On");
    EXPECT_EQ(played(), 1);
    Click("Settings Vibration Button");
    EXPECT_EQ(Text("Settings Vibration Button Text"), "Off");
    EXPECT_EQ(played(), 0);

    Restart();
    Load("TestScene");
    Frames(2);
    EXPECT_EQ(played(), 0) << "remembered across runs";
    OpenFromThePausePanel();
    Click("Settings Vibration Button");
    EXPECT_EQ(played(), 1);
    Click("Settings Motion Button");
    EXPECT_EQ(Text("Settings Vibration Button Text"), "On");
    EXPECT_EQ(played(), 0) << "reduced motion";
}

}  // namespace
