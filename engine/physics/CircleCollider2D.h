// A circle collider. Content fields (besides Collider2D's): radius, in world units before scale
// (the larger of the object's x and y scale applies). Main thread only.
#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
public:
    void Reflect(Fields& fields) override;

    [[nodiscard]] float Radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    void MakeShapes(ShapeBuilder& builder) const override;

private:
    float radius_ = 50.0f;
};

}  // namespace engine
