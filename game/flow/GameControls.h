// Keys and gamepads for the whole game, on the scene object "Controls" of every scene. Each key
// or button does what a touch does, through the same gates, never around them:
//
//   in play (a drop controller, no pause or end panel, nothing held, no field being typed in)
//     Left/Right, A/D, the d-pad or the left stick   aim: a finger held at the aiming height
//                                                    (Input::kControlFinger) moves sideways,
//                                                    so FoodDrop moves the dropper as it would
//                                                    follow a finger (canDrop, canClick,
//                                                    isPaused and the time scale all apply)
//     Space, Down, pad A                             drop: that finger lifts (a tap at the
//                                                    dropper when it was not down)
//     1, 2, 3 / pad LB, RB, Y                        tap the ability buttons (abilityButtons)
//     P, Escape, pad Start                           tap the pause button (pauseButton)
//   on menus and panels
//     arrows, W/A/S/D, the d-pad or the left stick   move the selection (UiSystem::Move)
//     Space, pad A (Enter and Tab: the UI system)     press the selected control
//     Escape, pad B (and P, Start while paused)      tap the first reachable back button
//   while typing in a field, Up and Down leave it; every other key types.
//
// A tap through a key only lands where a finger could: on a button that UiSystem::Reaches. The
// component keeps its frames while an overlay holds the engine (a test ad), so the overlay's
// own buttons can be reached too. Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/UiSystem.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"

namespace grubtide {

class FoodDrop;

class GameControls : public engine::Component {
public:
    std::string pauseButton = "PauseBtn";
    std::vector<std::string> abilityButtons = {"TNTButton", "RandomButton", "UpgradeButton"};
    // Closing buttons of panels, the first one a tap could reach is tapped by Escape or pad B.
    std::vector<std::string> backButtons;
    float aimHeight = 1010.0f;  // screen y of the aiming finger: inside the container
    float aimSpeed = 1100.0f;   // field units per second at full push

    void OnLoad() override;
    void OnFrame() override;
    void OnDestroy() override;
    void Reflect(engine::Fields& f) override;

    // Whether keys aim and drop now (see the top of this file).
    [[nodiscard]] bool InPlay() const;

private:
    // One direction with a held-key repeat for moving the selection.
    struct Repeat {
        bool held = false;
        double heldFor = 0.0;
        double nextAt = 0.0;
    };
    void Play(double dt);
    void Navigate(double dt);
    void Aim(float push, double dt);
    void Drop();
    void StopAiming();
    // Taps the named button if a finger could reach it now; true when it fired.
    bool Tap(const std::string& objectName);
    void Back();
    [[nodiscard]] FoodDrop* Dropper() const;
    [[nodiscard]] float DropperScreenX() const;
    [[nodiscard]] bool AnotherFingerDown() const;
    bool Repeats(Repeat& r, bool held, double dt);

    bool aiming_ = false;
    bool releaseNext_ = false;  // a tap's finger went down last frame: lift it now
    float aimX_ = 0.0f;
    double idle_ = 0.0;
    std::array<Repeat, 4> repeats_{};                   // up, down, left, right
    FoundByName<FoodDrop> dropper_{Objects::kCapsule};  // looked at every frame
};

}  // namespace grubtide
