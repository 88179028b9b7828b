// The settings panel and the player's preferences, on "Settings Panel" in the menu and the play
// scenes (the panel's root, hidden until its button shows it).
//
// Preferences live in the engine's preference store (Engine::GetPreferences, the file
// "preferences" beside the settings store of the high scores) under "Music Volume" and
// "Effects Volume" (0..100), "Reduce Motion" (0 or 1) and "Vibration" (1 or 0). Every scene
// applies them as it loads: the music and effects volumes of the engine's audio (under the
// all-sound mute), the engine's reduced motion and vibrations (a merge's tick and a lost game's
// buzz, where the device can; none under reduced motion), and the music loop (`music`), which
// goes on undisturbed across scene loads.
//
// The panel: a slider per volume (heard at once; stored when the finger lets go or the panel
// closes), a switch each for reduced motion and vibration, and a line that shows the mute
// buttons' state (the effects mute and the all-sound mute, which keep working as ever). Main
// thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace grubtide {

class SettingsPanel : public engine::Component {
public:
    static constexpr const char* kMusicKey = "Music Volume";
    static constexpr const char* kEffectsKey = "Effects Volume";
    static constexpr const char* kReduceMotionKey = "Reduce Motion";
    static constexpr const char* kVibrationKey = "Vibration";
    static constexpr int kDefaultMusic = 60;
    static constexpr int kDefaultEffects = 100;

    std::string music = "picnic";
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> effectsSlider;
    engine::Ref<engine::Text> musicValue;      // "60%"
    engine::Ref<engine::Text> effectsValue;    // "100%"
    engine::Ref<engine::Text> motionLabel;     // the switch's caption: "On" / "Off"
    engine::Ref<engine::Text> vibrationLabel;  // "On" / "Off"
    engine::Ref<engine::Text> muteState;       // "Effects: on · All sound: on"

    void OnLoad() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnQuit() override;
    void Reflect(engine::Fields& f) override;

    void Show();
    void Hide();
    void ToggleReduceMotion();
    void ToggleVibration();

    // The preferences as stored, applied to the engine (every scene does this on load).
    static void ApplyPreferences(engine::Engine& engine, const std::string& music);

private:
    void ShowValues();
    void Store();

    bool dirty_ = false;  // a slider moved since the last store
};

}  // namespace grubtide
