/*
 * Each frame this puts the circle on the strip entry for the drop controller's current second
 * food. The food's tier comes from its object name, matched against the names template copies
 * carry, and is cached by object id; tier n then picks foods[n - 1].
 */
#include "game/drop/Hierarchy.h"

#include <string>

#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"

namespace grubtide {

void Hierarchy::Reflect(engine::Fields& f) {
    f.Field("foods", foods);
    f.Field("foodDrop", foodDrop);
    f.Field("circle", circle);
}

int Hierarchy::TierOfCopyName(std::string_view name) {
    for (int tier = 1; tier <= kDroppableTiers; ++tier) {
        for (std::string_view family : kFamilySuffixes) {
            const std::string copy =
                "Food " + std::to_string(tier) + std::string(family) + std::string(kCloneSuffix);
            if (name == copy) {
                return tier;
            }
        }
    }
    return 0;
}

void Hierarchy::OnFrame() {
    secondFood = foodDrop ? foodDrop->currentSecondFood : engine::Ref<engine::GameObject>{};
    if (!secondFood || !circle) {
        return;
    }
    // Entry n of the strip pictures tier n: the n-th of the five, never past the end.
    if (secondFood->Id() != tierOf_) {
        tierOf_ = secondFood->Id();
        tier_ = TierOfCopyName(secondFood->name);
    }
    const int tier = tier_;
    // Tier 0 means the name matched no template copy. Then, or when the strip has fewer entries
    // than the tier, the circle stays where it was.
    if (tier == 0 || tier > static_cast<int>(foods.size())) {
        return;
    }
    if (const auto& entry = foods[static_cast<size_t>(tier - 1)]) {
        circle->GetTransform().SetPosition(entry->GetTransform().Position());
    }
}

}  // namespace grubtide
