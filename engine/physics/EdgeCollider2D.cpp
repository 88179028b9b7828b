/*
 * Keeps the points of an edge collider and hands them to the ShapeBuilder with Offset() added to a
 * copy, so points_ stays as set; SetPoints then reports ShapeChanged().
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/physics/ShapeBuilder.h"

namespace engine {

void EdgeCollider2D::Reflect(Fields& fields) {
    Collider2D::Reflect(fields);
    fields.Field("points", points_);
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    ShapeChanged();
}

void EdgeCollider2D::MakeShapes(ShapeBuilder& builder) const {
    std::vector<Vec2> shifted = points_;
    for (Vec2& p : shifted) {
        p = p + Offset();
    }
    builder.Edges(shifted);
}

}  // namespace engine
