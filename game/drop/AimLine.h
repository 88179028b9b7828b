// Draws a two-point line from the drop point straight down to whatever the next food would land
// on first (or maxDistance below the drop point when nothing is hit).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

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

private:
    // The last cast: the drop point and the pile under it mostly stand still between frames,
    // so the line is cast again only when the ray or something in its path changed.
    bool cast_ = false;
    engine::Vec3 castFrom_;
    std::uint32_t castMask_ = 0;
    float castLength_ = 0.0f;
    engine::Vec3 end_;
    std::uint64_t seen_ = 0;  // the physics change log, read up to here
};

}  // namespace grubtide
