/*
 * Starts one flash of the height warning sprite when its object first stays in a trigger with the
 * warning tag. OnStart finds the sprite; flashing_ is set once and not reset here, so later stays
 * return at once.
 */
#include "game/loss/FoodHeightMarker.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/loss/AlphaFlash.h"

namespace grubtide {

void FoodHeightMarker::Reflect(engine::Fields& f) {
    f.Field("spriteRenderer", spriteRenderer);
    f.Field("flashInterval", flashInterval);
    f.Field("minAlpha", minAlpha);
    f.Field("maxAlpha", maxAlpha);
}

void FoodHeightMarker::OnStart() {
    spriteRenderer = FindComponent<engine::SpriteRenderer>(GetEngine(), Objects::kHeightLimit);
}

void FoodHeightMarker::OnTriggerStay(engine::Collider2D& other) {
    if (flashing_ || !other.GetGameObject().CompareTag(Tags::kHeightWarning)) {
        return;
    }
    // Stays arrive every physics step; one flash is enough and they must not pile up.
    flashing_ = true;
    // The flash is given addresses of this component's fields, so it must not outlive the
    // component.
    StartRoutine(AlphaFlash(GetEngine(), {&spriteRenderer, &flashInterval, &minAlpha, &maxAlpha}));
}

}  // namespace grubtide
