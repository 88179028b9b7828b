/*
 * Turns keyboard and gamepad input into a simulated finger, kControlFinger, and into moves of the
 * UI selection. Each frame OnFrame first lifts the finger of the previous frame's tap, then runs
 * one of two modes: Play aims, drops and presses the ability and pause buttons, while Navigate
 * moves the selection, submits and goes back. Aim and Drop share aiming_, which is true while the
 * finger is held down at aimX_. Leaving play cancels an aiming finger, because lifting it would
 * drop a food.
 */
#include "game/flow/GameControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/PauseMenu.h"

namespace grubtide {

using engine::Key;
using engine::PadButton;

namespace {

constexpr float kStickDeadZone = 0.2f;  // a resting stick is never quite at 0
constexpr float kStickNavigate = 0.5f;  // a push that moves the selection
constexpr double kRepeatDelay = 0.35;   // a held direction repeats after this ...
constexpr double kRepeatEvery = 0.12;   // ... this often
constexpr double kAimSettle = 1.0;      // the aiming finger lifts at most this long after
constexpr float kAimCaughtUp = 0.5;     // ... the keys stop, or once the dropper is there

}  // namespace

void GameControls::Reflect(engine::Fields& f) {
    f.Field("pauseButton", pauseButton);
    f.Field("abilityButtons", abilityButtons);
    f.Field("backButtons", backButtons);
    f.Field("aimHeight", aimHeight);
    f.Field("aimSpeed", aimSpeed);
}

void GameControls::OnLoad() {
    // Frames have to keep coming while the engine is held, since Navigate works the pause panel
    // then.
    SetRunsWhileHeld(true);
}

void GameControls::OnDestroy() {
    // The input belongs to the engine, so an aiming finger left down would outlast this component.
    StopAiming();
}

FoodDrop* GameControls::Dropper() const {
    return dropper_.Get(GetEngine());
}

bool GameControls::InPlay() const {
    const engine::Engine& e = GetEngine();
    const FoodDrop* drop = Dropper();
    return drop != nullptr && e.Holder() == nullptr && e.GetUi().Focused() == nullptr &&
           !(drop->pauseMenu && drop->pauseMenu->isPaused);
}

float GameControls::DropperScreenX() const {
    const FoodDrop* drop = Dropper();
    return drop != nullptr ? engine::WorldToScreen(GetEngine(), drop->GetTransform().Position()).x
                           : aimX_;
}

bool GameControls::AnotherFingerDown() const {
    const auto& touches = GetEngine().GetInput().Touches();
    return std::any_of(touches.begin(), touches.end(), [](const engine::Touch& t) {
        return t.fingerId != engine::Input::kControlFinger;
    });
}

void GameControls::OnFrame() {
    engine::Engine& e = GetEngine();
    // Unscaled time, so held directions keep repeating in a menu whatever the game's time scale
    // is.
    const double dt = e.GetTime().UnscaledDeltaTime();
    engine::Input& in = e.GetInput();
    // This comes before new input is read, so a tap's down and up fall in different frames and
    // Drop finds the finger free again.
    if (releaseNext_) {
        releaseNext_ = false;
        in.PointerUp(engine::Input::kControlFinger);
    }
    if (InPlay()) {
        Play(dt);
    } else {
        StopAiming();
        Navigate(dt);
    }
}

void GameControls::Play(double dt) {
    engine::Engine& e = GetEngine();
    const engine::Input& in = e.GetInput();
    float push = 0.0f;
    // Opposite keys cancel out: left alone gives -1, right alone 1, both together 0. The stick
    // counts only when this sum is 0.
    push -= (in.KeyHeld(Key::Left) || in.KeyHeld(Key::A) || in.PadHeld(PadButton::DpadLeft)) ? 1.0f
                                                                                             : 0.0f;
    push += (in.KeyHeld(Key::Right) || in.KeyHeld(Key::D) || in.PadHeld(PadButton::DpadRight))
                ? 1.0f
                : 0.0f;
    const float stick = in.PadAxisValue(engine::PadAxis::LeftX);
    // A stick at -0.6 gives (0.6 - 0.2) / 0.8 = 0.5 with the sign put back, so half speed to the
    // left.
    if (push == 0.0f && std::fabs(stick) > kStickDeadZone) {
        // Past the dead zone the speed grows with the push, from 0 to full.
        push = std::copysign((std::fabs(stick) - kStickDeadZone) / (1.0f - kStickDeadZone), stick);
    }
    // Aim runs before Drop, so a drop in the same frame lifts the finger at the position just
    // reached.
    Aim(push, dt);
    const bool drop =
        in.KeyPressed(Key::Space) || in.KeyPressed(Key::Down) || in.PadPressed(PadButton::A);
    if (drop) {
        Drop();
    }
    if (push != 0.0f || drop) {
        e.GetUi().ClearSelection();  // aiming: no ring on the HUD
    }
    const struct {
        Key key;
        PadButton button;
    } abilities[] = {{Key::Num1, PadButton::LeftShoulder},
                     {Key::Num2, PadButton::RightShoulder},
                     {Key::Num3, PadButton::Y}};
    // Bounded by both lists: with two names in abilityButtons, Num3 and Y do nothing.
    for (size_t i = 0; i < std::size(abilities) && i < abilityButtons.size(); ++i) {
        if (in.KeyPressed(abilities[i].key) || in.PadPressed(abilities[i].button)) {
            (void)Tap(abilityButtons[i]);
        }
    }
    if (in.KeyPressed(Key::P) || in.KeyPressed(Key::Escape) || in.PadPressed(PadButton::Start)) {
        (void)Tap(pauseButton);
    }
}

void GameControls::Aim(float push, double dt) {
    engine::Input& in = GetEngine().GetInput();
    if (AnotherFingerDown()) {
        StopAiming();  // a real finger aims now: it wins
        return;
    }
    if (push != 0.0f) {
        // A push restarts the settle time, so short gaps between key presses can keep the same
        // finger down.
        idle_ = 0.0;
        if (!aiming_) {
            // Down where the dropper is, so the first frame moves nothing.
            aimX_ = DropperScreenX();
            in.PointerDown(engine::Input::kControlFinger, {aimX_, aimHeight});
            aiming_ = true;
            return;
        }
        // With an aimSpeed of 600, a push of 0.5 over a frame of 0.02 s moves the finger by 6; the
        // clamp keeps it within the field's width.
        aimX_ =
            std::clamp(aimX_ + push * aimSpeed * static_cast<float>(dt), 0.0f, engine::kFieldWidth);
        in.PointerMove(engine::Input::kControlFinger, {aimX_, aimHeight});
        return;
    }
    if (aiming_) {
        // Keys up: the finger stays until the dropper has caught up with it, as a finger held
        // still would, then goes without a release (a release would drop).
        idle_ += dt;
        // A finger at 300 with the dropper at 299.6 is 0.4 away and goes now; with the dropper at
        // 290 it waits until idle_ passes 1 s.
        if (std::fabs(DropperScreenX() - aimX_) < kAimCaughtUp || idle_ > kAimSettle) {
            StopAiming();
        }
    }
}

void GameControls::Drop() {
    engine::Input& in = GetEngine().GetInput();
    if (AnotherFingerDown() || releaseNext_) {
        return;
    }
    if (aiming_) {
        in.PointerUp(engine::Input::kControlFinger);  // lifted where it aimed
        aiming_ = false;
        return;
    }
    // A tap at the dropper: down now, up next frame.
    in.PointerDown(engine::Input::kControlFinger, {DropperScreenX(), aimHeight});
    releaseNext_ = true;
}

void GameControls::StopAiming() {
    if (aiming_) {
        GetEngine().GetInput().PointerCancel(engine::Input::kControlFinger);
        aiming_ = false;
    }
}

bool GameControls::Repeats(Repeat& r, bool held, double dt) {
    if (!held) {
        r = {};
        return false;
    }
    if (!r.held) {
        r.held = true;
        r.heldFor = 0.0;
        r.nextAt = kRepeatDelay;
        return true;
    }
    r.heldFor += dt;
    // One repeat at most per call. After a single frame of 0.6 s, the repeats due at 0.35, 0.47
    // and 0.59 come out over three frames.
    if (r.heldFor >= r.nextAt) {
        r.nextAt += kRepeatEvery;
        return true;
    }
    return false;
}

void GameControls::Navigate(double dt) {
    engine::Engine& e = GetEngine();
    const engine::Input& in = e.GetInput();
    engine::UiSystem& ui = e.GetUi();
    const float sx = in.PadAxisValue(engine::PadAxis::LeftX);
    const float sy = in.PadAxisValue(engine::PadAxis::LeftY);
    const bool typing = ui.Focused() != nullptr;
    // While typing, Left/Right and the letters belong to the field.
    const bool up = in.KeyHeld(Key::Up) || (!typing && in.KeyHeld(Key::W)) ||
                    in.PadHeld(PadButton::DpadUp) || sy < -kStickNavigate;
    const bool down = in.KeyHeld(Key::Down) || (!typing && in.KeyHeld(Key::S)) ||
                      in.PadHeld(PadButton::DpadDown) || sy > kStickNavigate;
    const bool left = (!typing && (in.KeyHeld(Key::Left) || in.KeyHeld(Key::A))) ||
                      in.PadHeld(PadButton::DpadLeft) || sx < -kStickNavigate;
    const bool right = (!typing && (in.KeyHeld(Key::Right) || in.KeyHeld(Key::D))) ||
                       in.PadHeld(PadButton::DpadRight) || sx > kStickNavigate;
    // The order of the rows ties each direction to its own entry in repeats_.
    const struct {
        bool held;
        engine::UiMove move;
    } moves[] = {{up, engine::UiMove::Up},
                 {down, engine::UiMove::Down},
                 {left, engine::UiMove::Left},
                 {right, engine::UiMove::Right}};
    for (size_t i = 0; i < repeats_.size(); ++i) {
        if (Repeats(repeats_[i], moves[i].held, dt)) {
            ui.Move(moves[i].move);
        }
    }
    // Up, Down and the pad can still move the selection away from a field, but submit and back
    // wait until typing ends.
    if (typing) {
        return;
    }
    if (in.KeyPressed(Key::Space) || in.PadPressed(PadButton::A)) {
        (void)ui.Submit();
    }
    const FoodDrop* drop = Dropper();
    const bool paused = drop != nullptr && drop->pauseMenu && drop->pauseMenu->isPaused;
    // P and Start count as back only while paused. Play uses the same keys to pause, and since
    // OnFrame runs one mode per frame, the press that pauses is not read here as a resume in that
    // frame.
    if (in.KeyPressed(Key::Escape) || in.PadPressed(PadButton::B) ||
        (paused && (in.KeyPressed(Key::P) || in.PadPressed(PadButton::Start)))) {
        Back();
    }
}

bool GameControls::Tap(const std::string& objectName) {
    engine::Engine& e = GetEngine();
    auto* button = FindComponent<engine::Button>(e, objectName);
    // The checks run left to right, so a button that is missing or that the UI cannot reach is not
    // clicked, and the caller gets false.
    return button != nullptr && e.GetUi().Reaches(*button) && button->Click();
}

void GameControls::Back() {
    // The order of backButtons is the priority: the first tap that succeeds ends the search, so
    // one press does not close two panels.
    for (const std::string& name : backButtons) {
        if (Tap(name)) {
            return;
        }
    }
}

}  // namespace grubtide
