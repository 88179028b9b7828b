/*
 * Gives the collider base a rectangle centred on the offset, and reports a shape change only when
 * the size really differs.
 */
#include "engine/physics/BoxCollider2D.h"

#include <array>

#include "engine/core/Fields.h"
#include "engine/physics/ShapeBuilder.h"

namespace engine {

void BoxCollider2D::Reflect(Fields& fields) {
    Collider2D::Reflect(fields);
    fields.Field("size", size_);
}

void BoxCollider2D::SetSize(Vec2 size) {
    if (!(size_ == size)) {
        size_ = size;
        ShapeChanged();
    }
}

void BoxCollider2D::MakeShapes(ShapeBuilder& builder) const {
    const Vec2 c = Offset();
    const float hx = size_.x * 0.5f;
    const float hy = size_.y * 0.5f;
    // Corners in order around the outline: size 100 by 100 at offset (0, 0) runs from (-50, -50)
    // to (50, 50).
    const std::array<Vec2, 4> corners = {Vec2{c.x - hx, c.y - hy}, Vec2{c.x + hx, c.y - hy},
                                         Vec2{c.x + hx, c.y + hy}, Vec2{c.x - hx, c.y + hy}};
    builder.Polygon(corners);
}

}  // namespace engine
