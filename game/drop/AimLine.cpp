/*
 * Each frame turns the layer list into a bit mask, keeps the previous end point while the ray and
 * everything along it are unchanged, casts again otherwise, and hands both points to the line
 * renderer.
 */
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
    engine::Physics& physics = GetEngine().GetPhysics();
    // Compared exactly, so the smallest move of the drop point recasts; cast_ is false until the
    // first cast, which forces one.
    const bool sameRay =
        cast_ && o == castFrom_ && passed == castMask_ && maxDistance == castLength_;
    const engine::Vec2 lo{o.x, o.y - maxDistance};
    const engine::Vec2 hi{o.x, o.y};
    if (!sameRay || physics.ChangedIn(lo, hi, seen_)) {
        end_ = {o.x, o.y - maxDistance, o.z};
        // The mask is inverted because the list names layers to ignore: {3} gives passed = 8, and
        // ~8 tests every layer but 3.
        if (auto hit = physics.Raycast(o.XY(), {0.0f, -1.0f}, maxDistance, ~passed)) {
            end_ = {hit->point.x, hit->point.y, 0.0f};
        }
        seen_ = physics.ChangeSerial();
        cast_ = true;
        castFrom_ = o;
        castMask_ = passed;
        castLength_ = maxDistance;
    }
    lineRenderer->points = {o, end_};
}

}  // namespace grubtide
