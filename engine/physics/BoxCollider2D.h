// A rectangle collider, axis-aligned in its object's space. Content fields (besides
// Collider2D's): size, width and height in world units before scale. Main thread only.
#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
public:
    void Reflect(Fields& fields) override;

    [[nodiscard]] Vec2 Size() const { return size_; }
    void SetSize(Vec2 size);

protected:
    void MakeShapes(ShapeBuilder& builder) const override;

private:
    Vec2 size_{100.0f, 100.0f};
};

}  // namespace engine
