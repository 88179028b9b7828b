#include "game/abilities/AbilityCharge.h"

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"
#include "game/loss/Bounds.h"
#include "game/replay/RunBook.h"

namespace grubtide {

void ShowCharge(engine::Image* bar, float& charge, float maxCharge) {
    if (bar != nullptr && maxCharge > 0.0f) {
        bar->fillAmount = charge / maxCharge;
    }
    if (charge > maxCharge) {
        charge = maxCharge;
    }
}

void ShowFull(const engine::Button* button, bool full) {
    if (button == nullptr) {
        return;
    }
    if (auto* animator = button->GetGameObject().GetComponent<engine::Animator>()) {
        animator->SetBool(AnimParams::kBarFull, full);  // plays only on a change
    }
}

void BlockInput(engine::Component& owner, FoodDrop* foodDrop, Bounds* bounds) {
    if (foodDrop == nullptr) {
        engine::Log::Warning("\"" + owner.GetGameObject().name +
                             "\": no drop controller to re-open input; input stays open");
        return;
    }
    if (RunBook* book = RunBook::Of(owner.GetEngine())) {
        book->AbilityPressed();
    }
    foodDrop->canDrop = false;
    if (bounds != nullptr) {
        bounds->canClick = false;
    }
    owner.StartRoutine(foodDrop->ResumeWait());
}

}  // namespace grubtide
