/*
 * Hands a polygon collider's outline to the shape builder, moved by the collider's offset, and
 * reports a shape change whenever the points are replaced.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/physics/ShapeBuilder.h"

namespace engine {

void PolygonCollider2D::Reflect(Fields& fields) {
    Collider2D::Reflect(fields);
    fields.Field("points", points_);
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    ShapeChanged();
}

void PolygonCollider2D::MakeShapes(ShapeBuilder& builder) const {
    // The stored points stay free of the offset.
    std::vector<Vec2> shifted = points_;
    for (Vec2& p : shifted) {
        p = p + Offset();
    }
    builder.Polygon(shifted);
}

}  // namespace engine
