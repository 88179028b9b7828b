/*
 * Turns stored preferences into live audio, motion and haptics state, and slider moves and switch
 * taps back into stored values. The engine holds the working values: listeners and toggles change
 * it first, then ShowValues and Store read from it, so captions and saved numbers agree. Slider
 * changes only raise dirty_ and are written later by Store, while the two switches store at once.
 */
#include "game/flow/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/flow/MuteManager.h"

namespace grubtide {

namespace {

// Clamps before scaling and rounds to the nearest whole percent, so 0.604 gives 60 and 1.2 gives
// 100. A stored 37 loads as 0.37 and comes back as 37.
int Percent(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 100.0f));
}

// A stored percentage, whatever the file holds.
float Fraction(const engine::Settings& store, const char* key, int fallback) {
    // A stored 250 becomes 1.0 and -5 becomes 0.0; the float division keeps 60 from turning into
    // 0.
    return static_cast<float>(std::clamp(store.GetInt(key, fallback), 0, 100)) / 100.0f;
}

}  // namespace

void SettingsPanel::Reflect(engine::Fields& f) {
    f.Field("music", music);
    f.Field("musicSlider", musicSlider);
    f.Field("effectsSlider", effectsSlider);
    f.Field("musicValue", musicValue);
    f.Field("effectsValue", effectsValue);
    f.Field("motionLabel", motionLabel);
    f.Field("vibrationLabel", vibrationLabel);
    f.Field("muteState", muteState);
    f.Method("Show", [this] { Show(); });
    f.Method("Hide", [this] { Hide(); });
    f.Method("ToggleReduceMotion", [this] { ToggleReduceMotion(); });
    f.Method("ToggleVibration", [this] { ToggleVibration(); });
}

void SettingsPanel::ApplyPreferences(engine::Engine& engine, const std::string& music) {
    engine::Settings& prefs = engine.GetPreferences();
    engine::Audio& audio = engine.GetAudio();
    // Both volumes go in before PlayMusic below, so the loop starts at the stored level.
    audio.SetMusicVolume(Fraction(prefs, kMusicKey, kDefaultMusic));
    audio.SetEffectsVolume(Fraction(prefs, kEffectsKey, kDefaultEffects));
    engine.SetReduceMotion(prefs.GetInt(kReduceMotionKey, 0) != 0);
    engine.GetHaptics().SetEnabled(prefs.GetInt(kVibrationKey, 1) != 0);
    audio.PlayMusic(music);
}

void SettingsPanel::OnLoad() {
    engine::Engine& e = GetEngine();
    // Must come before the slider setup, which copies its starting values from the audio volumes
    // set here.
    ApplyPreferences(e, music);
    engine::Audio& audio = e.GetAudio();
    // The sliders are heard at once; the store waits for the finger to let go.
    if (musicSlider) {
        musicSlider->value = audio.MusicVolume();
        // Attached after the value is set, so filling in the slider does not itself mark a change
        // to store.
        musicSlider->onValueChanged.AddListener([this] {
            GetEngine().GetAudio().SetMusicVolume(musicSlider->value);
            dirty_ = true;
            ShowValues();
        });
    }
    if (effectsSlider) {
        effectsSlider->value = audio.EffectsVolume();
        effectsSlider->onValueChanged.AddListener([this] {
            GetEngine().GetAudio().SetEffectsVolume(effectsSlider->value);
            dirty_ = true;
            ShowValues();
        });
    }
    ShowValues();
}

void SettingsPanel::ShowValues() {
    engine::Engine& e = GetEngine();
    const engine::Audio& audio = e.GetAudio();
    if (musicValue) {
        musicValue->text = std::to_string(Percent(audio.MusicVolume())) + "%";
    }
    if (effectsValue) {
        effectsValue->text = std::to_string(Percent(audio.EffectsVolume())) + "%";
    }
    if (motionLabel) {
        motionLabel->text = e.ReduceMotion() ? "On" : "Off";
    }
    if (vibrationLabel) {
        vibrationLabel->text = e.GetHaptics().Enabled() ? "On" : "Off";
    }
    if (muteState) {
        // What the speaker buttons have done, in words.
        const bool effectsMuted = MuteManager::isMuted;
        const bool allMuted = audio.Volume() <= 0.0f;
        // The all-sound mute is tested first because it also covers the effects, whatever their
        // own mute says.
        muteState->text = allMuted       ? "All sound is muted (speaker button)"
                          : effectsMuted ? "Effects are muted (speaker button)"
                                         : "Nothing is muted";
    }
}

void SettingsPanel::OnFrame() {
    ShowValues();  // the mute buttons may change while the panel is open
    // A drag can change the value many times; waiting until no touch is left turns it into one
    // store.
    if (dirty_ && GetEngine().GetInput().TouchCount() == 0) {
        Store();
    }
}

void SettingsPanel::Store() {
    if (!dirty_) {
        return;
    }
    // Hide, OnDisable and OnQuit may all follow one change; with the flag cleared, the later calls
    // return early.
    dirty_ = false;
    engine::Settings& prefs = GetEngine().GetPreferences();
    const engine::Audio& audio = GetEngine().GetAudio();
    (void)prefs.SetInt(kMusicKey, Percent(audio.MusicVolume()));
    (void)prefs.SetInt(kEffectsKey, Percent(audio.EffectsVolume()));
}

void SettingsPanel::Show() {
    GetGameObject().SetActive(true);
    ShowValues();
}

void SettingsPanel::Hide() {
    Store();
    GetGameObject().SetActive(false);
}

void SettingsPanel::OnDisable() {
    Store();
}

void SettingsPanel::OnQuit() {
    Store();
}

void SettingsPanel::ToggleVibration() {
    engine::Haptics& haptics = GetEngine().GetHaptics();
    haptics.SetEnabled(!haptics.Enabled());
    (void)GetEngine().GetPreferences().SetInt(kVibrationKey, haptics.Enabled() ? 1 : 0);
    ShowValues();
}

void SettingsPanel::ToggleReduceMotion() {
    engine::Engine& e = GetEngine();
    // Flips the engine's state first; the stored number and the caption are then both read back
    // from it.
    e.SetReduceMotion(!e.ReduceMotion());
    (void)e.GetPreferences().SetInt(kReduceMotionKey, e.ReduceMotion() ? 1 : 0);
    ShowValues();
}

}  // namespace grubtide
