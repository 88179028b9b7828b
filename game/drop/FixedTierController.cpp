/*
 * Turns a contact between two foods of the bound tier into one food made from blueprint. OnStart
 * looks up the score; each OnContact then filters the pair, marks both foods used, destroys them,
 * and finally adjusts the score and item count and spawns the result. A missing target skips just
 * its own step.
 */
#include "game/drop/FixedTierController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/loss/FoodDetection.h"

namespace grubtide {

using engine::GameObject;
namespace Log = engine::Log;

void FixedTierController::Reflect(engine::Fields& f) {
    f.Field("blueprint", blueprint);
    if (tier_ <= 5) {
        f.Field("firstContact", firstContact);
    }
}

void FixedTierController::OnStart() {
    score_ = FindComponent<Score>(GetEngine(), Objects::kScoreHeading);
}

void FixedTierController::OnContact(const engine::Contact& contact) {
    GameObject* other = contact.otherObject.Get();
    if (other == nullptr) {
        return;
    }
    engine::Engine& e = GetEngine();
    // This sits ahead of the tag test, so the first touch on any object sets canDrop, not just one
    // on a like food.
    if (tier_ <= 5 && !firstContact) {
        firstContact = true;
        foodDrop = FindComponent<FoodDrop>(e, Objects::kCapsule);
        if (foodDrop) {
            foodDrop->canDrop = true;
        }
        Log::Info("First contact with: ", other->name);
    }
    if (!other->CompareTag(FoodTag(tier_))) {
        return;
    }
    GameObject& self = GetGameObject();
    // One food takes part in one merge at most.
    if (IsUsed() || MergeRule::UsedFood(*other) || self.IsDestroying() || other->IsDestroying()) {
        return;
    }
    // Ids 7 and 9 merge in 7's call; 9's returns here, so the pair scores once.
    if (self.Id() >= other->Id()) {
        return;
    }
    MarkUsed();
    if (MergeRule* partner = MergeRule::Of(*other)) {
        partner->MarkUsed();
    }
    const engine::Vec2 p =
        contact.pointCount > 0 ? contact.points[0] : self.GetTransform().Position().XY();
    e.Destroy(*other);
    e.Destroy(self);
    if (score_) {
        // Tier 3 adds 30.
        score_->score += 10 * tier_;
    }
    foodDetection = FindComponent<FoodDetection>(e, Objects::kContainerTop);
    if (foodDetection) {
        foodDetection->itemCount -= 1;
        Log::Info("item count: " + std::to_string(foodDetection->itemCount));
    }
    if (blueprint) {
        e.Instantiate(blueprint, {p.x, p.y, 0.0f});
    }
}

}  // namespace grubtide
