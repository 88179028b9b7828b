/*
 * Helpers the abilities call from their frame step and their press handler. Each frame the charge
 * goes to the bar and the full state to the button; on a press, PressWaits says whether a queued
 * ability item holds it back, and BlockInput then closes input briefly. The queue is read by
 * matching component names in the template's definition.
 */
#include "game/abilities/AbilityCharge.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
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

namespace {

constexpr std::string_view kBombAbility = "Bomb_Controller";
constexpr std::string_view kUpgradeAbility = "SpecialFoodUpgrade";

}  // namespace

void ShowCharge(engine::Image* bar, float& charge, float maxCharge) {
    // A maximum of 0 would divide by zero, so the bar is left alone; the clamp below still runs.
    // With 610 of 600 the fill is about 1.017 for this frame, then the charge drops to 600.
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

std::string_view QueuedAbility(const FoodDrop* foodDrop) {
    if (foodDrop == nullptr || foodDrop->foodList.size() < 2 || !foodDrop->foodList[1]) {
        return {};
    }
    const nlohmann::json& definition = foodDrop->foodList[1].get->definition;
    const auto components = definition.find("components");
    if (components == definition.end() || !components->is_array()) {
        return {};
    }
    for (const nlohmann::json& c : *components) {
        const auto type = c.find("type");
        // Entries without a text type are passed over, because get_ref below throws on any other
        // kind of value.
        if (type == c.end() || !type->is_string()) {
            continue;
        }
        for (const std::string_view ability : {kBombAbility, kUpgradeAbility}) {
            if (type->get_ref<const std::string&>() == ability) {
                // Returns the constant, not the template's string, so the view stays valid however
                // long the caller keeps it.
                return ability;
            }
        }
    }
    return {};
}

std::string_view QueuedAbilityWatch::Of(const FoodDrop* foodDrop) {
    const engine::Template* next =
        foodDrop != nullptr && foodDrop->foodList.size() >= 2 ? foodDrop->foodList[1].get : nullptr;
    if (next == nullptr) {
        return {};
    }
    // Compares template addresses, so a definition changed in place would not be noticed. An empty
    // entry returns earlier and leaves the kept answer for when the same template comes back.
    if (next != seen_) {
        answer_ = QueuedAbility(foodDrop);
        seen_ = next;
    }
    return answer_;
}

bool PressWaits(const FoodDrop* foodDrop) {
    if (QueuedAbility(foodDrop).empty()) {
        return false;
    }
    engine::Log::Info("Ability waits: " + foodDrop->foodList[1].Name() +
                      " is next in the queue; the charge is kept");
    return true;
}

void BlockInput(engine::Component& owner, FoodDrop* foodDrop, Bounds* bounds) {
    if (foodDrop == nullptr) {
        engine::Log::Warning("\"" + owner.GetGameObject().name +
                             "\": no drop controller to re-open input; input stays open");
        return;
    }
    // Recorded only once input is sure to close. Bomb_Controller calls this on every press, so
    // presses without a full charge are recorded too.
    if (RunBook* book = RunBook::Of(owner.GetEngine())) {
        book->AbilityPressed();
    }
    foodDrop->canDrop = false;
    if (bounds != nullptr) {
        bounds->canClick = false;
    }
    // The routine runs on the owner but belongs to the drop controller, whose flags it opens
    // again.
    owner.StartRoutine(foodDrop->ResumeWait());
}

}  // namespace grubtide
