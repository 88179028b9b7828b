#include "game/abilities/SpecialFoodUpgrade.h"

#include "game/drop/Food1Controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/AbilityCharge.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/MergeRule.h"
#include "game/flow/AudioManager.h"
#include "game/loss/Bounds.h"
#include "game/loss/FoodHeightMarker.h"

namespace grubtide {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Vec3;

void SpecialFoodUpgrade::Reflect(engine::Fields& f) {
    f.Field("foodDrop", foodDrop);
    f.Field("bounds", bounds);
    f.Field("specialUpgrade", specialUpgrade);
    f.Field("upgradeArray", upgradeArray_);
    f.Field("upgradeButton", upgradeButton);
    f.Field("image", image);
    f.Field("maxUpgradeScore", maxUpgradeScore);
    f.Field("currentUpgradeScore", currentUpgradeScore);
    f.Field("poof", poof);
    f.Method("OnSliderFull", [this] { OnSliderFull(); });
}

void SpecialFoodUpgrade::WriteState(nlohmann::json& state) const {
    if (IsChargeHolder()) {  // item copies would overwrite the charge with their own
        state["currentUpgradeScore"] = currentUpgradeScore;
    }
}

bool SpecialFoodUpgrade::IsChargeHolder() const {
    return GetGameObject().name == Objects::kSpecialUpgradeManager;
}

void SpecialFoodUpgrade::OnStart() {
    engine::Engine& e = GetEngine();
    image = FindComponent<engine::Image>(e, Objects::kUpgradeBar);
    upgradeButton = FindComponent<engine::Button>(e, Objects::kUpgradeButton);
    audioManager_ = FindComponent<AudioManager>(e, Objects::kAudioManager);
    foodDrop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    maxUpgradeScore = kMaxUpgradeScore;
    Log::Info(!upgradeArray_.empty() && upgradeArray_.front() ? upgradeArray_.front().Name()
                                                              : std::string("Null"));
}

void SpecialFoodUpgrade::OnFrame() {
    if (IsChargeHolder()) {
        ShowCharge(image.Get(), currentUpgradeScore, maxUpgradeScore);
        ShowFull(upgradeButton.Get(),
                 currentUpgradeScore >= maxUpgradeScore && QueuedAbility(foodDrop.Get()).empty());
    } else if (currentUpgradeScore > maxUpgradeScore) {
        currentUpgradeScore = maxUpgradeScore;
    }
}

void SpecialFoodUpgrade::OnPhysicsStep() {
    // The item goes at the end of the frame; a frame can hold a second physics step, whose
    // contacts must not replace more foods.
    spent_ = usedUp_;
}

void SpecialFoodUpgrade::OnContact(const engine::Contact& contact) {
    GameObject* other = contact.otherObject.Get();
    if (other == nullptr || spent_) {
        return;
    }
    engine::Engine& e = GetEngine();
    if (other->Layer() != e.NameToLayer(Layers::kFood)) {
        return;  // walls and the floor do not use the item up
    }
    // The same food touched through a second collider is already being replaced, and a food a
    // merge has taken is already leaving.
    if (other->IsDestroying() || MergeRule::UsedFood(*other)) {
        return;
    }
    const int tier = TierOfTag(other->tag);
    const bool upgrades = tier >= 1 && tier <= kTierCount - 1;
    const auto entry = static_cast<size_t>(tier - 1);
    if (upgrades && (entry >= upgradeArray_.size() || !upgradeArray_[entry])) {
        Log::Error("\"" + GetGameObject().name + "\": upgradeArray has no template for tier " +
                   std::to_string(tier) + "; the food is left as it is");
        return;
    }
    const engine::Vec2 p =
        contact.pointCount > 0 ? contact.points[0] : GetTransform().Position().XY();
    if (upgrades) {
        if (GameObject* food = e.Instantiate(upgradeArray_[entry], {p.x, p.y, 0.0f})) {
            const Vec3 s = food->GetTransform().LocalScale();
            food->GetTransform().SetLocalScale({0.1f, 0.1f, 0.1f});
            if (auto* marker = food->GetComponent<FoodHeightMarker>()) {
                food->RemoveComponent(*marker);
            }
            // The growth belongs to the new food: it goes on after this item has gone.
            engine::Component* owner = MergeRule::Of(*food);
            if (owner == nullptr) {
                owner = food->GetComponent<engine::Component>();
            }
            if (owner != nullptr) {
                owner->StartRoutine(Food1Controller::WaitForScale(food, s, kGrowSeconds));
            }
        }
    }
    if (poof) {
        e.Instantiate(poof, {p.x, p.y, 0.0f});
    }
    // Taken: a merge later in this step must not use the replaced food as well.
    if (MergeRule* rule = MergeRule::Of(*other)) {
        rule->MarkUsed();
    }
    e.Destroy(*other);
    e.Destroy(GetGameObject());
    usedUp_ = true;
}

void SpecialFoodUpgrade::OnSliderFull() {
    if (currentUpgradeScore >= maxUpgradeScore && !PressWaits(foodDrop.Get())) {
        if (!foodDrop || foodDrop->foodList.size() < 2) {
            // Bad content: keep the charge rather than spend it on nothing.
            Log::Error("\"" + GetGameObject().name +
                       "\": no drop queue with an entry 1 for the special item; the charge is "
                       "kept");
        } else {
            foodDrop->foodList[1] = specialUpgrade;
            currentUpgradeScore = 0.0f;
        }
    }
    BlockInput(*this, foodDrop.Get(), bounds.Get());
}

}  // namespace grubtide
