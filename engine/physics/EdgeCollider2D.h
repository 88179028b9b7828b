// A line collider: two-sided segments joining consecutive points (world units before scale, in
// the object's space). Content fields (besides Collider2D's): points. Edges have no area, so
// they never give a dynamic body mass; use them for static walls and floors. Main thread only.
#pragma once

#include <vector>

#include "engine/physics/Collider2D.h"

namespace engine {

class EdgeCollider2D : public Collider2D {
public:
    void Reflect(Fields& fields) override;

    [[nodiscard]] const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> points);

protected:
    void MakeShapes(ShapeBuilder& builder) const override;

private:
    std::vector<Vec2> points_{{-50.0f, 0.0f}, {50.0f, 0.0f}};
};

}  // namespace engine
