#include "game/loss/OneWayColider.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/loss/Bounds.h"
#include "game/loss/FoodHeightMarker.h"

namespace grubtide {

namespace {

constexpr const char* kHeightLimitParameter = "Height Limit";
// Fifty physics steps of 0.02 s add up to 0.99999976 in float: allow that much short of the
// required time, far less than one step, so a resting food ends the game on its 50th step.
constexpr float kTimerSlack = 1e-4f;

template <class Timers>
auto* FindTimer(Timers& timers, std::uint64_t colliderId) {
    const auto it = std::find_if(timers.begin(), timers.end(), [colliderId](const auto& t) {
        return t.colliderId == colliderId;
    });
    return it != timers.end() ? &*it : nullptr;
}

}  // namespace

void OneWayColider::Reflect(engine::Fields& f) {
    f.Field("animator", animator);
}

void OneWayColider::OnLoad() {
    colliderTimers.reserve(16);
    inside_.reserve(16);
    if (animator) {
        animator->SetBool(kHeightLimitParameter, false);
    }
    bounds = FindComponent<Bounds>(GetEngine(), Objects::kBounds);
    engine::GameObject& self = GetGameObject();
    platformCollider = self.GetComponent<engine::Collider2D>();
    visualTrigger = self.GetComponent<engine::BoxCollider2D>();
    spriteRenderer = self.GetComponent<engine::SpriteRenderer>();
    if (spriteRenderer) {
        spriteRenderer->SetAlpha(0.0f);
    }
}

const OneWayColider::Timer* OneWayColider::TimerOf(const engine::Collider2D& collider) const {
    return FindTimer(colliderTimers, collider.ColliderId());
}

void OneWayColider::OnPhysicsStep() {
    // A destroyed collider's exit normally clears its timer; drop any left over all the same.
    std::erase_if(colliderTimers, [](const Timer& t) { return !t.collider; });
    std::erase_if(inside_, [](const Timer& t) { return !t.collider; });
}

void OneWayColider::OnContact(const engine::Contact& contact) {
    // Only keeps a marked food colliding with the lid's collider; nothing ever ignores that
    // pair, so with a trigger lid this changes nothing.
    engine::GameObject* other = contact.otherObject.Get();
    engine::Collider2D* otherCollider = contact.otherCollider.Get();
    if (other != nullptr && otherCollider != nullptr && platformCollider &&
        other->GetComponent<FoodHeightMarker>() != nullptr) {
        GetEngine().GetPhysics().IgnoreCollision(*otherCollider, *platformCollider, false);
    }
}

void OneWayColider::OnTriggerEnter(engine::Collider2D& other) {
    if (FindTimer(inside_, other.ColliderId()) == nullptr) {
        inside_.push_back(Timer{other.ColliderId(), &other, 0.0f});
    }
}

void OneWayColider::OnTriggerStay(engine::Collider2D& other) {
    Timer* found = FindTimer(colliderTimers, other.ColliderId());
    Timer& timer = found != nullptr
                       ? *found
                       : colliderTimers.emplace_back(Timer{other.ColliderId(), &other, 0.0f});
    // Inside a physics step DeltaTime is the fixed step of scaled time.
    timer.seconds += static_cast<float>(GetEngine().GetTime().DeltaTime());
    if (timer.seconds + kTimerSlack >= requiredTime_) {
        GameOver();
    }
}

void OneWayColider::OnTriggerExit(engine::Collider2D& other) {
    const std::uint64_t id = other.ColliderId();
    std::erase_if(colliderTimers, [id](const Timer& t) { return t.colliderId == id; });
    std::erase_if(inside_, [id](const Timer& t) { return t.colliderId == id; });
    engine::GameObject& o = other.GetGameObject();
    if (auto* marker = o.GetComponent<FoodHeightMarker>()) {
        o.RemoveComponent(*marker);
    }
}

void OneWayColider::GameOver() {
    endedGame_ = true;
    if (animator) {
        animator->SetBool(kHeightLimitParameter, true);
    }
    if (bounds) {
        bounds->ShowPanel();
    }
    engine::Log::Info("Game over - Height limit ");
}

void OneWayColider::ClearForContinue() {
    if (!endedGame_) {
        return;
    }
    endedGame_ = false;
    engine::Engine& e = GetEngine();
    const int foodLayer = e.NameToLayer(Layers::kFood);
    for (const Timer& occupant : inside_) {
        if (engine::Collider2D* c = occupant.collider.Get()) {
            engine::GameObject& o = c->GetGameObject();
            if (o.Layer() == foodLayer && !o.IsDestroying()) {
                e.Destroy(o);
            }
        }
    }
    colliderTimers.clear();
}

}  // namespace grubtide
