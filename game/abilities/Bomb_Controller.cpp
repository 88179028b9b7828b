#include "game/abilities/Bomb_Controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/AbilityCharge.h"
#include "game/drop/Food1Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/AudioManager.h"
#include "game/loss/Bounds.h"

namespace grubtide {

using engine::GameObject;
namespace Log = engine::Log;

void Bomb_Controller::Reflect(engine::Fields& f) {
    f.Field("currentTntScore", currentTntScore);
    f.Field("maxTntScore", maxTntScore);
    f.Field("bar", bar);
    f.Field("radius", radius_);
    f.Field("foodCounter", foodCounter_);
    f.Field("foodLayer", foodLayer_);
    f.Field("canDetect", canDetect);
    f.Field("foodDrop", foodDrop);
    f.Field("bounds", bounds);
    f.Field("explodeAnim", explodeAnim);
    f.Field("bomb", bomb);
    f.Field("bombButton", bombButton);
    f.Field("poof", poof);
    f.Method("OnSliderFull", [this] { OnSliderFull(); });
}

void Bomb_Controller::WriteState(nlohmann::json& state) const {
    if (IsChargeHolder()) {  // bomb copies would overwrite the charge with their own 0
        state["currentTntScore"] = currentTntScore;
    }
}

bool Bomb_Controller::IsChargeHolder() const {
    return GetGameObject().name == Objects::kBombManager;
}

void Bomb_Controller::OnStart() {
    engine::Engine& e = GetEngine();
    bar = FindComponent<engine::Image>(e, Objects::kBar);
    currentTntScore = 0.0f;
    maxTntScore = kMaxTntScore;
    bombButton = FindComponent<engine::Button>(e, Objects::kTntButton);
    audioManager = FindComponent<AudioManager>(e, Objects::kAudioManager);
    score_ = FindComponent<Score>(e, Objects::kScoreHeading);
    hits_.reserve(16);
    blastedThisStep_.reserve(kMaxBlasted);
}

void Bomb_Controller::OnFrame() {
    BlastStep();
    if (IsChargeHolder()) {
        ShowCharge(bar.Get(), currentTntScore, maxTntScore);
        ShowFull(bombButton.Get(),
                 currentTntScore >= maxTntScore && QueuedAbility(foodDrop.Get()).empty());
    } else {
        if (currentTntScore > maxTntScore) {
            currentTntScore = maxTntScore;
        }
        RestStep();
    }
}

void Bomb_Controller::RestStep() {
    const auto* body = GetGameObject().GetComponent<engine::Rigidbody2D>();
    // The dropper's previews take no part in physics; a bomb that has touched nothing yet is
    // still on its way down.
    if (exploded_ || !firstContact_ || body == nullptr || !body->Simulated()) {
        restingFor_ = 0.0;
        return;
    }
    const engine::Vec2 v = body->Velocity();
    if (v.x * v.x + v.y * v.y >= kRestSpeed * kRestSpeed) {
        restingFor_ = 0.0;
        return;
    }
    restingFor_ += GetEngine().GetTime().DeltaTime();
    if (restingFor_ + engine::Time::kSlack >= kRestSeconds) {
        Log::Info("Floor");  // the floor's own lines: a rest ends the bomb as the floor does
        Explode();
    }
}

bool Bomb_Controller::AlreadyBlasted(int objectId) const {
    return std::find(blastedThisStep_.begin(), blastedThisStep_.end(), objectId) !=
           blastedThisStep_.end();
}

void Bomb_Controller::BlastStep() {
    if (!canDetect) {
        return;
    }
    engine::Engine& e = GetEngine();
    std::uint32_t mask = 0;
    for (int layer : foodLayer_) {
        if (layer >= 0 && layer < 32) {
            mask |= 1u << static_cast<unsigned>(layer);
        }
    }
    const engine::Vec2 centre = GetTransform().Position().XY();
    e.GetPhysics().CircleCast(centre, radius_, {0.0f, 0.0f}, 0.0f, mask, hits_);
    Log::Info("Food Count: " + std::to_string(foodCounter_));
    blastedThisStep_.clear();
    for (const engine::RaycastHit2D& hit : hits_) {
        engine::Collider2D* collider = hit.collider.Get();
        if (collider == nullptr) {
            continue;
        }
        GameObject& food = collider->GetGameObject();
        const bool secondCollider = AlreadyBlasted(food.Id());
        // A food already on its way out (a merge, the random clear, a continue) is not ours to
        // take or score again. A second collider of a food blasted in this step still counts.
        if (food.IsDestroying() && !secondCollider) {
            continue;
        }
        if (++foodCounter_ > kMaxBlasted) {
            break;
        }
        if (auto* rule = food.GetComponent<Food1Controller>()) {
            if (Score* target = rule->ScoreTarget()) {
                target->score += rule->ScoreValue();
            }
        } else if (score_) {
            // The fixed-tier family has no score value of its own: it scores 10 x tier.
            score_->score += 10 * TierOfTag(food.tag);
        }
        if (poof) {
            const engine::Vec3 at = food.GetTransform().Position();
            e.Instantiate(poof, at);
        }
        if (!secondCollider) {
            blastedThisStep_.push_back(food.Id());
        }
        e.Destroy(food);  // at the end of the frame; a food still growing stops growing then
    }
}

void Bomb_Controller::OnContact(const engine::Contact& contact) {
    GameObject* other = contact.otherObject.Get();
    if (other == nullptr || exploded_) {
        return;
    }
    if (!firstContact_) {
        firstContact_ = true;
        foodDrop = FindComponent<FoodDrop>(GetEngine(), Objects::kCapsule);
        Log::Info("First contact with: ", other->name);
    }
    if (other->Layer() == Layers::kBombTriggerA || other->Layer() == Layers::kBombTriggerB) {
        Log::Info("Floor");
        Explode();
    }
}

void Bomb_Controller::Explode() {
    // Once: a frame with a second physics step must not explode the bomb again.
    exploded_ = true;
    engine::Engine& e = GetEngine();
    const engine::Vec3 at = GetTransform().Position();
    if (explodeAnim) {
        e.Instantiate(explodeAnim, at);
    }
    if (audioManager && audioManager->audioSource) {
        audioManager->audioSource->PlayOneShot(audioManager->explosion);
    }
    e.Destroy(GetGameObject());
}

void Bomb_Controller::OnSliderFull() {
    if (currentTntScore >= maxTntScore && !PressWaits(foodDrop.Get())) {
        if (!foodDrop || foodDrop->foodList.size() < 2) {
            // Bad content: keep the charge rather than spend it on nothing.
            Log::Error("\"" + GetGameObject().name +
                       "\": no drop queue with an entry 1 for the bomb; the charge is kept");
        } else {
            foodDrop->foodList[1] = bomb;
            Log::Info("Slider reached 100! Performing action...");
            currentTntScore = 0.0f;
        }
    }
    BlockInput(*this, foodDrop.Get(), bounds.Get());
}

}  // namespace grubtide
