/*
 * Carries out a merge when two foods with the same tag touch. OnStart finds the scene's shared
 * objects; OnContact then sifts contacts, claims both foods, spawns the replacement and pays out
 * score and charges. The old pair stays hidden for a moment, since the growth routine WaitForScale
 * runs on the food that performed the merge. That routine also reports the size reached to the new
 * food's own MergeRule.
 */
#include "game/drop/Food1Controller.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/abilities/RandomAbility.h"
#include "game/abilities/SpecialFoodUpgrade.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/AudioManager.h"
#include "game/loss/FoodDetection.h"
#include "game/loss/FoodHeightMarker.h"

namespace grubtide {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Vec3;

void Food1Controller::Reflect(engine::Fields& f) {
    f.Field("blueprint", blueprint_);
    f.Field("food_ScoreValue", food_ScoreValue_);
    f.Field("animBlueprint", animBlueprint);
    f.Method("AddScore", [this] { AddScore(); });
    f.Method("AddtntScore", [this] { AddtntScore(); });
    f.Method("AddUpgradeScore", [this] { AddUpgradeScore(); });
    f.Method("AddRandomScore", [this] { AddRandomScore(); });
}

void Food1Controller::OnStart() {
    engine::Engine& e = GetEngine();
    foodDetection_ = FindComponent<FoodDetection>(e, Objects::kContainerTop);
    score_ = FindComponent<Score>(e, Objects::kScoreHeading);
    audioManager = FindComponent<AudioManager>(e, Objects::kAudioManager);
    bomb_Controller_ = FindComponent<Bomb_Controller>(e, Objects::kBombManager);
    foodDrop_ = FindComponent<FoodDrop>(e, Objects::kCapsule);
    randomAbility_ = FindComponent<RandomAbility>(e, Objects::kRandomAbility);
    specialFoodUpgrade_ = FindComponent<SpecialFoodUpgrade>(e, Objects::kSpecialUpgradeManager);
}

void Food1Controller::AddScore() {
    if (score_) {
        score_->score += food_ScoreValue_;
    }
}

void Food1Controller::AddtntScore() {
    if (bomb_Controller_) {
        bomb_Controller_->currentTntScore += 10;
    }
}

void Food1Controller::AddUpgradeScore() {
    if (specialFoodUpgrade_) {
        specialFoodUpgrade_->currentUpgradeScore += 10;
    }
}

void Food1Controller::AddRandomScore() {
    if (randomAbility_) {
        randomAbility_->currentRandomScore += 10;
    }
}

namespace {

// Streams print up to six significant digits without padding, so 0.5 gives "0.5" where
// std::to_string would give "0.500000".
std::string Decimal(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

void SwitchOffColliders(GameObject& o) {
    for (const auto& c : o.Components()) {
        if (auto* collider = dynamic_cast<engine::Collider2D*>(c.get());
            collider && !c->IsRemoved()) {
            collider->SetEnabled(false);
        }
    }
}

void HideSprite(GameObject& o) {
    if (auto* s = o.GetComponent<engine::SpriteRenderer>()) {
        s->SetEnabled(false);
    }
}

}  // namespace

void Food1Controller::OnContact(const engine::Contact& contact) {
    GameObject* other = contact.otherObject.Get();
    // A food that performed a merge ignores every later contact.
    if (isMerged_ || other == nullptr) {
        return;
    }
    // Logged before any merge test, so a merge partner and a food touching a merged one log
    // theirs too.
    if (!firstContact_ && !other->CompareTag(Tags::kHeightLimiter)) {
        // Touching the height limiter doesn't count, so the flag waits for a contact with
        // something else.
        firstContact_ = true;
        Log::Info("First contact with: ", other->name);
    }
    // A merge partner takes part in no further merge.
    if (IsUsed()) {
        return;
    }
    GameObject& self = GetGameObject();
    // The tag stands in for the tier, so the rule needs no tier number of its own.
    if (other->tag != self.tag) {
        return;
    }
    // The partner may already have merged with a third food in this step.
    if (MergeRule::UsedFood(*other)) {
        return;
    }
    // Of two touching same-tier foods only the one with the smaller identity performs.
    if (self.Id() >= other->Id()) {
        return;
    }
    if (auto* otherCollider = other->GetComponent<engine::Collider2D>()) {
        otherCollider->SetEnabled(false);
    }
    // Claimed before anything spawns, so a contact with a third food later in the step stops at
    // the used checks.
    MarkUsed();
    if (MergeRule* partner = MergeRule::Of(*other)) {
        partner->MarkUsed();
    }

    engine::Engine& e = GetEngine();
    const engine::Vec2 p =
        contact.pointCount > 0 ? contact.points[0] : self.GetTransform().Position().XY();
    if (audioManager && audioManager->audioSource) {
        audioManager->audioSource->PlayOneShot(audioManager->munch);
    }
    e.Vibrate(engine::Haptics::kTick);
    if (animBlueprint) {
        e.Instantiate(animBlueprint, {p.x, p.y, 0.0f});
    }
    // With an empty blueprint_ nothing new appears, yet the pair still goes and the scoring below
    // still runs.
    if (GameObject* food = blueprint_ ? e.Instantiate(blueprint_, {p.x, p.y, 0.0f}) : nullptr) {
        // Read before the scale is overwritten, as this is the size the food must grow to.
        const Vec3 s = food->GetTransform().LocalScale();
        Log::Info("new food scale: ", Decimal(s.x) + Decimal(s.y) + Decimal(s.z));
        // WaitForScale takes its start from the food's current scale, so this has to come before
        // the routine starts.
        food->GetTransform().SetLocalScale({0.1f, 0.1f, 0.1f});
        StartRoutine(WaitForScale(food, s, 0.3f));
        food->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
        if (auto* marker = food->GetComponent<FoodHeightMarker>()) {
            food->RemoveComponent(*marker);
        }
    }
    if (foodDetection_) {
        // Two foods go and one comes: a count of 8 becomes 7.
        foodDetection_->itemCount -= 1;
        Log::Info("item count: " + std::to_string(foodDetection_->itemCount));
    }
    AddScore();
    AddtntScore();
    AddUpgradeScore();
    AddRandomScore();
    // Set on the performer alone; the partner carries just the used mark, so IsMerged tells them
    // apart.
    isMerged_ = true;
    HideSprite(self);
    HideSprite(*other);
    // Both objects live on for 0.4 s and could otherwise still push other foods while unseen.
    SwitchOffColliders(self);
    SwitchOffColliders(*other);
    e.Destroy(*other, 0.4);
    // The 0.4 s outlasts the 0.3 s growth routine, which this food owns; a shorter delay could cut
    // the growth off partway.
    e.Destroy(self, 0.4);
}

engine::Routine Food1Controller::WaitForScale(engine::Ref<GameObject> food, Vec3 realScale,
                                              float duration) {
    if (!food) {
        co_return;
    }
    engine::Engine& e = food->GetEngine();
    const Vec3 start = food->GetTransform().LocalScale();
    // The food knows it is growing for as long as this routine lives, however it ends (also
    // when its owner, the food that merged, goes first).
    struct GrowthMark {
        engine::Ref<GameObject> food;
        void Set(std::optional<float> scale) const {
            if (MergeRule* rule = food ? MergeRule::Of(*food) : nullptr) {
                rule->SetGrowingScale(scale);
            }
        }
        // A coroutine's locals are destroyed on co_return and also with its suspended frame, so
        // either way the growing scale is cleared.
        ~GrowthMark() { Set(std::nullopt); }
    };
    const GrowthMark mark{food};
    double elapsed = 0.0;
    // A duration of zero or less skips the loop, so nothing is divided by zero and the food takes
    // realScale at once.
    while (elapsed < duration) {
        // The new food may be blasted, cleared or continued away while it grows.
        if (!food || food->IsDestroying()) {
            co_return;
        }
        const float t = std::clamp(static_cast<float>(elapsed / duration), 0.0f, 1.0f);
        // Linear: from 0.1 to 0.7 over 0.3 s, at 0.15 s t is 0.5 and the scale 0.4.
        const Vec3 scale = start + (realScale - start) * t;
        food->GetTransform().SetLocalScale(scale);
        mark.Set(scale.x);
        elapsed += e.GetTime().DeltaTime();
        co_await engine::NextFrame{};
    }
    // Inside the loop elapsed is below duration, so the last pass may fall short: with 0.125 s
    // frames it stops at t of about 0.83. This sets the exact size.
    if (food && !food->IsDestroying()) {
        food->GetTransform().SetLocalScale(realScale);
    }
}

}  // namespace grubtide
