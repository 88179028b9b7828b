/*
 * Links the effector to the colliders on its object while enabled, and decides from a contact
 * normal whether the platform holds a body. The decision reads the object's current rotation, so
 * turning it needs no new attach.
 */
#include "engine/physics/PlatformEffector2D.h"

#include <cmath>
#include <numbers>

#include "base/DetMath.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace engine {

void PlatformEffector2D::Reflect(Fields& fields) {
    fields.Field("useOneWay", useOneWay_);
    fields.Field("surfaceArc", surfaceArc_);
    fields.Field("rotationalOffset", rotationalOffset_);
}

void PlatformEffector2D::OnEnable() {
    Attach(true);
}

void PlatformEffector2D::OnDisable() {
    Attach(false);
}

void PlatformEffector2D::Attach(bool on) {
    for (Collider2D* c : GetGameObject().GetComponents<Collider2D>()) {
        // Switching off clears only links to this effector; a collider linked to another one keeps
        // it.
        c->effector_ = on ? this : (c->effector_ == this ? nullptr : c->effector_);
        c->TagFixtures();
    }
}

bool PlatformEffector2D::Holds(Vec2 normalFromPlatform) const {
    if (!useOneWay_) {
        return true;
    }
    const float rad =
        (GetTransform().Rotation() + rotationalOffset_) * std::numbers::pi_v<float> / 180.0f;
    // Up (0, 1) turned by rad: 90 degrees gives (-1, 0).
    const Vec2 up{-base::Sin(rad), base::Cos(rad)};
    const float dot = normalFromPlatform.x * up.x + normalFromPlatform.y * up.y;
    // Within half the arc of the surface normal; a little slack so a flat landing on a 180°
    // arc's edge still holds.
    const float halfArc = 0.5f * surfaceArc_ * std::numbers::pi_v<float> / 180.0f;
    // Compares cosines instead of angles: an arc of 90 needs a dot of about 0.707.
    return dot >= base::Cos(halfArc) - 1e-4f;
}

}  // namespace engine
