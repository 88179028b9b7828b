/*
 * Moves play between paused and running through flags on the drop controller and the boundary, and
 * leaves a run for the menu or a restart. PauseGame closes both flags; ResumeGame opens the
 * boundary's itself and leaves the dropper's to the ResumeWait routine. The references are checked
 * before use, so a scene may lack some of them.
 */
#include "game/flow/PauseMenu.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/GameManager.h"
#include "game/flow/TannieSpeech.h"
#include "game/loss/Bounds.h"

namespace grubtide {

namespace {

constexpr const char* kIsPaused = "IsPaused";

// Must run before a load is asked for: the high-score key and the score are both looked up by the
// active scene. Without a game manager nothing is stored and the scene change still goes ahead.
void CloseActions() {
    if (GameManager::instance) {
        GameManager::instance->PerformGameCloseActions();
    }
}

}  // namespace

void PauseMenu::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("isPaused", isPaused);
    f.Field("bounds", bounds);
    f.Field("foodDrop", foodDrop);
    f.Field("animator", animator);
    f.Field("speech", speech);
    f.Method("PauseGame", [this] { PauseGame(); });
    f.Method("ResumeGame", [this] { ResumeGame(); });
    f.Method("MainScreen", [this] { MainScreen(); });
    f.Method("RestartGame", [this] { RestartGame(); });
}

void PauseMenu::WriteState(nlohmann::json& state) const {
    state["isPaused"] = isPaused;
}

void PauseMenu::OnStart() {
    engine::Engine& e = GetEngine();
    bounds = FindComponent<Bounds>(e, Objects::kBounds);
    foodDrop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    // Pausing and resuming in one go leaves isPaused false, the boundary's flag open and the time
    // scale at 1, whatever the scene values were.
    PauseGame();
    ResumeGame();
}

void PauseMenu::PauseGame() {
    if (panel) {
        panel->SetActive(true);
    }
    if (speech) {
        speech->TextChange();
    }
    if (foodDrop) {
        foodDrop->canDrop = false;
    }
    if (bounds) {
        bounds->canClick = false;
    }
    isPaused = true;
    panelOpen_ = true;
    if (animator) {
        animator->SetBool(kIsPaused, true);
    }
}

void PauseMenu::ResumeGame() {
    isPaused = false;
    panelOpen_ = false;
    if (foodDrop) {
        foodDrop->SetEnabled(true);
    }
    if (bounds) {
        bounds->canClick = true;
    }
    GetEngine().GetTime().SetTimeScale(1.0);
    // canDrop is still false at this point; enabling the component above does not set it here.
    if (foodDrop) {
        // Owned by this component: it ends if the pause menu goes first.
        StartRoutine(foodDrop->ResumeWait());
    }
    if (animator) {
        animator->SetBool(kIsPaused, false);
    }
    StartRoutine(Wait());
}

void PauseMenu::MainScreen() {
    CloseActions();
    isPaused = false;
    if (foodDrop) {
        foodDrop->SetEnabled(true);
    }
    (void)GetEngine().LoadScene(Scenes::kMenuBuildIndex);
}

void PauseMenu::RestartGame() {
    CloseActions();
    if (foodDrop) {
        foodDrop->SetEnabled(true);
    }
    isPaused = false;
    engine::Engine& e = GetEngine();
    (void)e.LoadScene(e.ActiveScene().buildIndex);
}

engine::Routine PauseMenu::Wait() {
    co_await engine::WaitSeconds{0.1};
}

}  // namespace grubtide
