/*
 * Finds an object's merge component and reads its used mark; an object without one counts as not
 * used.
 */
#include "game/drop/MergeRule.h"

#include "engine/core/GameObject.h"

namespace grubtide {

MergeRule* MergeRule::Of(engine::GameObject& object) {
    return object.GetComponent<MergeRule>();
}

bool MergeRule::UsedFood(engine::GameObject& object) {
    const MergeRule* rule = Of(object);
    return rule != nullptr && rule->IsUsed();
}

}  // namespace grubtide
