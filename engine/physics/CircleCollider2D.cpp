/*
 * Gives the collider base a circle centred on the offset; setting the radius it already has
 * returns without marking the shape changed.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/physics/ShapeBuilder.h"

namespace engine {

void CircleCollider2D::Reflect(Fields& fields) {
    Collider2D::Reflect(fields);
    fields.Field("radius", radius_);
}

void CircleCollider2D::SetRadius(float radius) {
    if (radius_ != radius) {
        radius_ = radius;
        ShapeChanged();
    }
}

void CircleCollider2D::MakeShapes(ShapeBuilder& builder) const {
    builder.Circle(Offset(), radius_);
}

}  // namespace engine
