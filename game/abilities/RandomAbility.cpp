#include "game/abilities/RandomAbility.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/AbilityCharge.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/AudioManager.h"
#include "game/loss/Bounds.h"

namespace grubtide {

using engine::GameObject;

void RandomAbility::Reflect(engine::Fields& f) {
    f.Field("foodItems", foodItems_);
    f.Field("upgradeButton", upgradeButton);
    f.Field("image", image);
    f.Field("maxRandomScore", maxRandomScore);
    f.Field("currentRandomScore", currentRandomScore);
    f.Field("poof", poof);
    f.Field("foodDrop", foodDrop);
    f.Field("bounds", bounds);
    f.Method("OnSliderFull", [this] { OnSliderFull(); });
}

void RandomAbility::WriteState(nlohmann::json& state) const {
    state["currentRandomScore"] = currentRandomScore;
}

void RandomAbility::OnLoad() {
    // The list only ever learns of foods coming in (leaving removes nothing), so the volume
    // reports first entries alone: a container full of resting foods then costs it nothing per
    // step, where stays would reach it for every food in every step.
    for (engine::Collider2D* volume : GetGameObject().GetComponents<engine::Collider2D>()) {
        if (volume->IsTrigger()) {
            volume->SetFirstEntriesOnly(true);
        }
    }
}

void RandomAbility::OnStart() {
    foodItems_.reserve(64);  // a full container's worth, so entering foods never grow it
    audioManager_ = FindComponent<AudioManager>(GetEngine(), Objects::kAudioManager);
    maxRandomScore = kMaxRandomScore;
}

void RandomAbility::OnFrame() {
    ShowCharge(image.Get(), currentRandomScore, maxRandomScore);
    ShowFull(upgradeButton.Get(),
             currentRandomScore >= maxRandomScore && QueuedAbility(foodDrop.Get()).empty());
    ItemCheck();
}

void RandomAbility::OnTriggerEnter(engine::Collider2D& other) {
    GameObject& object = other.GetGameObject();
    if (object.Layer() != GetEngine().NameToLayer(Layers::kFood)) {
        return;
    }
    // A food with several colliders enters once per collider: record it once.
    const bool known = std::any_of(foodItems_.begin(), foodItems_.end(),
                                   [&](const auto& item) { return item.Get() == &object; });
    if (!known) {
        foodItems_.emplace_back(object);
    }
}

void RandomAbility::ItemCheck() {
    // Objects are only ever deleted along with a change to the object tree.
    const std::uint64_t tree = GetEngine().StructureVersion();
    if (tree == checkedAt_) {
        return;
    }
    checkedAt_ = tree;
    std::erase_if(foodItems_, [](const engine::Ref<GameObject>& item) { return !item; });
}

void RandomAbility::OnSliderFull() {
    if (currentRandomScore >= maxRandomScore && !PressWaits(foodDrop.Get())) {
        DestroyRandomFoods();
        currentRandomScore = 0.0f;
    }
}

void RandomAbility::DestroyRandomFoods() {
    if (foodItems_.empty()) {
        return;
    }
    engine::Engine& e = GetEngine();
    // The list stays as it is during the clear, so a food may be picked twice: it then gets a
    // second poof but goes only once.
    for (int i = 0; i < kPicks; ++i) {
        const int index = e.GetRandom().Range(0, static_cast<int>(foodItems_.size()));
        GameObject* food = foodItems_[static_cast<size_t>(index)].Get();
        if (food == nullptr) {
            return;  // gone since the last prune: the clear ends here, with no input block
        }
        if (poof) {
            const engine::Vec3 at = food->GetTransform().Position();
            e.Instantiate(poof, at);
        }
        e.Destroy(*food);
    }
    BlockInput(*this, foodDrop.Get(), bounds.Get());
}

}  // namespace grubtide
