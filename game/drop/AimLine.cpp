#include "game/drop/AimLine.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"

namespace grubtide {

void AimLine::Reflect(engine::Fields& f) {
    f.Field("lineRenderer", lineRenderer);
    f.Field("dropPoint", dropPoint);
    f.Field("maxDistance", maxDistance);
    f.Field("collisionMask", collisionMask);
}

void AimLine::OnFrame() {
    if (!lineRenderer || !dropPoint) {
        return;
    }
    const engine::Vec3 o = dropPoint->GetTransform().Position();
    std::uint32_t passed = 0;
    for (int layer : collisionMask) {
        if (layer >= 0 && layer < 32) {
            passed |= 1U << static_cast<unsigned>(layer);
        }
    }
    engine::Vec3 end{o.x, o.y - maxDistance, o.z};
    if (auto hit = GetEngine().GetPhysics().Raycast(o.XY(), {0.0f, -1.0f}, maxDistance, ~passed)) {
        end = {hit->point.x, hit->point.y, 0.0f};
    }
    lineRenderer->points = {o, end};
}

}  // namespace grubtide
