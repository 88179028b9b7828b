/*
 * Enables the referenced game manager component as the scene loads; an unset reference does
 * nothing.
 */
#include "game/flow/MangerEnabler.h"

#include "game/flow/GameManager.h"

namespace grubtide {

void MangerEnabler::Reflect(engine::Fields& f) {
    f.Field("gameManager", gameManager);
}

void MangerEnabler::OnLoad() {
    if (gameManager) {
        gameManager->SetEnabled(true);
    }
}

}  // namespace grubtide
