/*
 * Leaves the end panel by loading a scene, first clearing the pause flag on the menu reached
 * through foodDrop; when foodDrop or its pauseMenu is missing, that step is skipped and the scene
 * still loads.
 */
#include "game/flow/RetryButton.h"

#include "engine/core/Engine.h"
#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/PauseMenu.h"

namespace grubtide {

void RetryButton::Reflect(engine::Fields& f) {
    f.Field("foodDrop", foodDrop);
    f.Method("RestartGame", [this] { RestartGame(); });
    f.Method("ExitGame", [this] { ExitGame(); });
}

void RetryButton::Unpause() {
    if (foodDrop && foodDrop->pauseMenu) {
        foodDrop->pauseMenu->isPaused = false;
    }
}

void RetryButton::RestartGame() {
    Unpause();
    engine::Engine& e = GetEngine();
    (void)e.LoadScene(e.ActiveScene().buildIndex);
}

void RetryButton::ExitGame() {
    Unpause();
    (void)GetEngine().LoadScene(Scenes::kMenu);
}

}  // namespace grubtide
