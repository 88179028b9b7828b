// The pause button's component on "PauseBtn": pauses and resumes play, and from the pause panel
// goes back to the menu or restarts the scene, storing a beaten high score first. isPaused is
// what the drop controller and the lose boundary read to tell a paused or ended game.
//
// The drop controller switches this component off on load, so on start never runs in the play
// scenes: the scene's values of bounds and foodDrop are the ones in use. Pausing leaves the time
// scale alone: physics goes on while touches are ignored. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Animator;
}

namespace grubtide {

class Bounds;
class FoodDrop;
class TannieSpeech;

class PauseMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;  // the pause panel
    bool isPaused = false;
    engine::Ref<Bounds> bounds;
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<engine::Animator> animator;  // bool "IsPaused" plays the panel in and out
    engine::Ref<TannieSpeech> speech;

    void OnStart() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // Shows the panel and a new speech line, closes both input flags, sets isPaused.
    void PauseGame();
    // Clears isPaused, opens the gate at once and dropping 0.1 s of game time later, sets the
    // time scale to 1. The panel is taken away by the animation, not hidden here.
    void ResumeGame();
    // Stores a beaten high score and loads build index 0 (the menu).
    void MainScreen();
    // Stores a beaten high score and reloads the active scene.
    void RestartGame();

    // Whether the pause panel is up: paused by PauseGame and not resumed since. (isPaused is also
    // set by the end panel, so it cannot tell.)
    [[nodiscard]] bool PanelOpen() const { return panelOpen_; }

private:
    engine::Routine Wait();

    bool panelOpen_ = false;
};

}  // namespace grubtide
