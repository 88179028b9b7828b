/*
 * On each physics step clamps the dropper's x so that the held food's rim plus the clearance stays
 * between left and right. The span is worked out anew from the held food's collider, so it follows
 * a change of food.
 */
#include "game/drop/DropperLimits.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "game/drop/FoodDrop.h"

namespace grubtide {

// The absolute value keeps a mirrored (negative) scale from giving a negative width: a box 40 wide
// at scale -1.5 yields 30.
float HalfWidth(const engine::GameObject* held) {
    if (held == nullptr) {
        return 0.0f;
    }
    const float scale = std::abs(held->GetTransform().LossyScale().x);
    if (const auto* circle = held->GetComponent<engine::CircleCollider2D>()) {
        return circle->Radius() * scale;
    }
    if (const auto* box = held->GetComponent<engine::BoxCollider2D>()) {
        return box->Size().x * 0.5f * scale;
    }
    return 0.0f;
}

void DropperLimits::Reflect(engine::Fields& f) {
    f.Field("left", left);
    f.Field("right", right);
    f.Field("clearance", clearance);
    f.Field("foodDrop", foodDrop);
}

DropperLimits::Span DropperLimits::AllowedSpan() const {
    const float r = HalfWidth(foodDrop ? foodDrop->CurrentFirstFood() : nullptr) + clearance;
    // Too narrow for the food: both ends become the middle, since std::clamp needs min <= max.
    // Left 100, right 160 and r 35 give 130.
    if (right - left <= 2.0f * r) {
        const float mid = (left + right) * 0.5f;
        return {mid, mid};
    }
    return {left + r, right - r};
}

void DropperLimits::OnPhysicsStep() {
    KeepInside();
}

void DropperLimits::KeepInside() {
    engine::Transform& t = GetTransform();
    engine::Vec3 p = t.Position();
    const Span span = AllowedSpan();
    const float x = std::clamp(p.x, span.min, span.max);
    if (x != p.x) {
        p.x = x;
        t.SetPosition(p);
    }
}

}  // namespace grubtide
