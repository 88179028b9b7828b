// A polygon collider: an outline of points in the object's space (world units before scale),
// in either winding. Convex outlines of up to 8 points are one shape; others (concave or longer)
// are split into triangles. Content fields (besides Collider2D's): points. A self-crossing
// outline is reported in the device log and gives no shape. Main thread only.
#pragma once

#include <vector>

#include "engine/physics/Collider2D.h"

namespace engine {

class PolygonCollider2D : public Collider2D {
public:
    void Reflect(Fields& fields) override;

    [[nodiscard]] const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> points);

protected:
    void MakeShapes(ShapeBuilder& builder) const override;

private:
    std::vector<Vec2> points_{{-50.0f, -50.0f}, {50.0f, -50.0f}, {50.0f, 50.0f}, {-50.0f, 50.0f}};
};

}  // namespace engine
