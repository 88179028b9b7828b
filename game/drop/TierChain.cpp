/*
 * Shows and hides the object this component sits on. Hiding an open card also switches off canDrop
 * and canClick, then starts the drop controller's ResumeWait routine; showing it touches neither
 * flag.
 */
#include "game/drop/TierChain.h"

#include "engine/core/GameObject.h"
#include "game/drop/FoodDrop.h"
#include "game/loss/Bounds.h"

namespace grubtide {

void TierChain::Reflect(engine::Fields& f) {
    f.Field("foodDrop", foodDrop);
    f.Field("bounds", bounds);
    f.Method("Show", [this] { Show(); });
    f.Method("Hide", [this] { Hide(); });
    f.Method("Toggle", [this] { Toggle(); });
}

void TierChain::Show() {
    GetGameObject().SetActive(true);
}

void TierChain::Hide() {
    // A card that is already hidden returns here, so a repeated Hide does not close dropping
    // again.
    if (!GetGameObject().ActiveSelf()) {
        return;
    }
    GetGameObject().SetActive(false);
    if (foodDrop) {
        foodDrop->canDrop = false;
        if (bounds) {
            bounds->canClick = false;
        }
        // Owned by the drop controller, which stays while the card comes and goes.
        foodDrop->StartRoutine(foodDrop->ResumeWait());
    }
}

void TierChain::Toggle() {
    if (GetGameObject().ActiveSelf()) {
        Hide();
    } else {
        Show();
    }
}

}  // namespace grubtide
