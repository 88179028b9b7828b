// Keeps the drop point over the container's inside. It sits beside the drop controller on
// "Capsule" and, every physics step, puts the dropper's x back within the container's inner span
// less the held food's half width and a clearance, so a finger past a wall still drops into the
// container, and a drop at the limit falls clear of the wall and its turning cap instead of
// brushing the cap and being thrown inward. The drop controller's own steering is left as it
// is: the limits are content, set per scene.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class FoodDrop;

// Half the width of what the dropper holds (none: 0), from its collider: a food's circle, an
// item's box.
[[nodiscard]] float HalfWidth(const engine::GameObject* held);

class DropperLimits : public engine::Component {
public:
    float left = 0.0f;       // world x of the container's inner left face (scene value)
    float right = 0.0f;      // world x of its inner right face (scene value)
    float clearance = 0.0f;  // world units kept between the held food and either face
    engine::Ref<FoodDrop> foodDrop;

    void OnPhysicsStep() override;
    void Reflect(engine::Fields& f) override;

    struct Span {
        float min = 0.0f;
        float max = 0.0f;
    };
    // Where the dropper may stand with the food it holds now: [left + r + clearance,
    // right - r - clearance], or the middle when the food is wider than that.
    [[nodiscard]] Span AllowedSpan() const;
    // Puts the dropper back within AllowedSpan now; the drop controller calls it as it aims,
    // so a drop in the same step already starts inside.
    void KeepInside();
};

}  // namespace grubtide
