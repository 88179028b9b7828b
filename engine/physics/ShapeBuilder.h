// Turns a collider's shape, given in its local space (world units before scale), into Box2D
// shapes in metres in its body's frame, and either creates fixtures from them or updates the
// existing fixtures in place (used when only the scale or pose changed).
// Internal to the physics module.
#pragma once

#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2Vec2;

namespace engine {

class Collider2D;

class ShapeBuilder {
public:
    // Maps local points into the body frame: world = R(rotation)(p * scale) + position, for the
    // collider relative to its body's origin.
    struct Mapping {
        Vec2 scale{1.0f, 1.0f};
        float rotationDegrees = 0.0f;
        Vec2 position;  // world units
    };

    enum class Mode { Create, Update };

    ShapeBuilder(Collider2D& collider, b2Body& body, Mode mode, Mapping mapping,
                 FixtureList& fixtures);

    void Circle(Vec2 centre, float radius);
    // Convex polygons of up to 8 points become one fixture; others are split into triangles.
    void Polygon(std::span<const Vec2> points);
    // Two-sided segments between consecutive points.
    void Edges(std::span<const Vec2> points);

    // Update mode: false when the fixtures did not match the shapes (a full rebuild is needed).
    [[nodiscard]] bool Matched() const { return matched_ && next_ == fixtures_->size(); }
    // A message for content when the shape cannot be built (empty when fine).
    [[nodiscard]] const char* Problem() const { return problem_; }

private:
    [[nodiscard]] b2Vec2 Map(Vec2 p) const;
    void Emit(b2Shape& shape);
    void ConvexPiece(const b2Vec2* points, int count);

    Collider2D* collider_;
    b2Body* body_;
    Mode mode_;
    Mapping mapping_;
    FixtureList* fixtures_;
    size_t next_ = 0;
    bool matched_ = true;
    const char* problem_ = "";
};

}  // namespace engine
