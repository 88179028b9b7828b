// Draws a two-point line from the drop point straight down to whatever the next food would land
// on first (or maxDistance below the drop point when nothing is hit).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class LineRenderer;
}

namespace grubtide {

class AimLine : public engine::Component {
public:
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<engine::GameObject> dropPoint;
    float maxDistance = 100.0f;
    // Layers the line passes through (numbers); every other layer is tested.
    std::vector<int> collisionMask;

    void OnFrame() override;
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
