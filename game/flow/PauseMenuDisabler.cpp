/*
 * Looks up the pause panel by name at scene start and hides it; the lookup replaces any reference
 * set before.
 */
#include "game/flow/PauseMenuDisabler.h"

#include "engine/core/Engine.h"
#include "game/SceneContract.h"

namespace grubtide {

void PauseMenuDisabler::Reflect(engine::Fields& f) {
    f.Field("pausePanel", pausePanel);
}

void PauseMenuDisabler::OnStart() {
    pausePanel = GetEngine().Find(Objects::kPausePanel);
    if (pausePanel) {
        pausePanel->SetActive(false);
    }
}

}  // namespace grubtide
