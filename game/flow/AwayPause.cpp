#include "game/flow/AwayPause.h"

#include "engine/core/Engine.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/flow/PauseMenu.h"

namespace grubtide {

void AwayPause::OnAway(bool away) {
    if (!away) {
        return;  // the pause panel is already open: the player resumes from it
    }
    // The pause button's component is switched off by the drop controller; its operations work.
    PauseMenu* pause = FindComponent<PauseMenu>(GetEngine(), Objects::kPauseBtn);
    if (pause != nullptr && !pause->isPaused) {
        pause->PauseGame();
    }
}

}  // namespace grubtide
