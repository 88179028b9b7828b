// A one-way platform: the non-trigger colliders on the same object let bodies through from one
// side and hold them on the other.
//
// The surface normal is the object's up (+y) turned by rotationalOffset degrees (180: bodies
// pass from above and are held from below). A body whose contact begins within surfaceArc
// degrees around that normal (on the surface side) is held; any other passes, and keeps passing
// until it is clear of the platform. Passing contacts raise no OnContact.
// Content fields: useOneWay (false: an ordinary solid collider), surfaceArc, rotationalOffset.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PlatformEffector2D : public Component {
public:
    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;

    [[nodiscard]] bool UseOneWay() const { return useOneWay_; }
    void SetUseOneWay(bool oneWay) { useOneWay_ = oneWay; }
    void SetRotationalOffset(float degrees) { rotationalOffset_ = degrees; }
    void SetSurfaceArc(float degrees) { surfaceArc_ = degrees; }

    // Whether a contact whose normal (unit, from the platform towards the body) is this holds.
    [[nodiscard]] bool Holds(Vec2 normalFromPlatform) const;

private:
    void Attach(bool on);

    bool useOneWay_ = true;
    float surfaceArc_ = 180.0f;
    float rotationalOffset_ = 0.0f;
};

}  // namespace engine
