/*
 * Maps a collider's points into metres in its body's frame and passes each Box2D shape to Emit,
 * which makes a fixture or overwrites the next existing one, depending on the mode. An update
 * walks the fixture list once, so shapes must come in the order in which the fixtures were made.
 * Polygons are turned counter-clockwise, then kept whole or cut into triangles, and pieces too
 * small for Box2D are left out. Bad input leaves a message in problem_.
 */
#include "engine/physics/ShapeBuilder.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "base/DetMath.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {

// Twice the signed area of the triangle o, a, b: above 0 for a counter-clockwise turn, 0 when the
// points are in line. For (0, 0), (1, 0), (0, 1) it is 1 * 1 - 0 * 0 = 1.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum, above 0 for counter-clockwise outlines. The unit square from (0, 0) adds 0 + 1 + 1
// + 0 = 2, and half of that is its area, 1.
float SignedArea(std::span<const b2Vec2> p) {
    float area = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const b2Vec2 a = p[i];
        const b2Vec2 b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return 0.5f * area;
}

bool IsConvex(std::span<const b2Vec2> p) {
    const size_t n = p.size();
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const float c = Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]);
        // A straight corner has no turning direction and does not count against the outline.
        if (c == 0.0f) {
            continue;
        }
        const int s = c > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign) {
            return false;
        }
        sign = s;
    }
    return true;
}

// Needs a, b, c counter-clockwise. A point on an edge counts as inside.
bool PointInTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return Cross(a, b, p) >= 0.0f && Cross(b, c, p) >= 0.0f && Cross(c, a, p) >= 0.0f;
}

// Box2D welds points closer than half a linear slop and asserts on what is left; pieces that
// small carry no useful area, so they are skipped instead.
bool UsablePiece(const b2Vec2* p, int count) {
    // A whole slop is twice the welding distance, so points that pass are not merged by Box2D.
    const float minDistance = b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (b2DistanceSquared(p[i], p[j]) < minDistance * minDistance) {
                return false;
            }
        }
    }
    // Points can be far apart and still form a sliver: three in line have area 0.
    return std::fabs(SignedArea({p, static_cast<size_t>(count)})) > minDistance * minDistance;
}

}  // namespace

ShapeBuilder::ShapeBuilder(Collider2D& collider, b2Body& body, Mode mode, Mapping mapping,
                           FixtureList& fixtures)
    : collider_(&collider), body_(&body), mode_(mode), mapping_(mapping), fixtures_(&fixtures) {}

b2Vec2 ShapeBuilder::Map(Vec2 p) const {
    // Scale, then turn, then move; another order would give another place. With scale 2, rotation
    // 90 and position (10, 0), the point (1, 0) goes to (2, 0), then (0, 2), then (10, 2), and
    // last into metres.
    Vec2 s{p.x * mapping_.scale.x, p.y * mapping_.scale.y};
    if (mapping_.rotationDegrees != 0.0f) {
        const float rad = mapping_.rotationDegrees * std::numbers::pi_v<float> / 180.0f;
        float sn = 0.0f;
        float c = 0.0f;
        base::SinCos(rad, &sn, &c);
        s = {s.x * c - s.y * sn, s.x * sn + s.y * c};
    }
    s = s + mapping_.position;
    return {s.x / kPixelsPerMetre, s.y / kPixelsPerMetre};
}

void ShapeBuilder::Emit(b2Shape& shape) {
    if (mode_ == Mode::Create) {
        b2FixtureDef def;
        def.shape = &shape;
        def.density = collider_->Density();
        def.friction = collider_->Friction();
        def.restitution = collider_->Restitution();
        def.isSensor = collider_->IsTrigger();
        def.userData.pointer = FixtureData(collider_, collider_->effector_ != nullptr);
        fixtures_->push_back(body_->CreateFixture(&def));
        return;
    }
    // Either the fixtures have run out or the next one is of another kind. It is left as it is,
    // and Matched() reports that a rebuild is needed.
    if (next_ >= fixtures_->size() || (*fixtures_)[next_]->GetType() != shape.GetType()) {
        matched_ = false;
        return;
    }
    // Only the geometry is replaced; density, friction and the rest stay as the fixture has them.
    // next_ also shows leftovers: two shapes for three fixtures leave it at 2, so Matched() is
    // false.
    b2Shape* target = (*fixtures_)[next_++]->GetShape();
    switch (shape.GetType()) {
        case b2Shape::e_circle:
            *static_cast<b2CircleShape*>(target) = static_cast<b2CircleShape&>(shape);
            break;
        case b2Shape::e_polygon:
            *static_cast<b2PolygonShape*>(target) = static_cast<b2PolygonShape&>(shape);
            break;
        case b2Shape::e_edge:
            *static_cast<b2EdgeShape*>(target) = static_cast<b2EdgeShape&>(shape);
            break;
        default:
            matched_ = false;
            break;
    }
}

void ShapeBuilder::Circle(Vec2 centre, float radius) {
    b2CircleShape circle;
    circle.m_p = Map(centre);
    // A circle cannot become an ellipse, so the larger axis scale counts, without its sign: radius
    // 10 at scale (2, -3) becomes 30 world units.
    const float scale = std::max(std::fabs(mapping_.scale.x), std::fabs(mapping_.scale.y));
    circle.m_radius = std::fabs(radius) * scale / kPixelsPerMetre;
    Emit(circle);
}

void ShapeBuilder::ConvexPiece(const b2Vec2* points, int count) {
    // A piece too small at one scale may be usable at another, so a new scale can change the
    // number of shapes; Matched() notices that in an update.
    if (!UsablePiece(points, count)) {
        return;
    }
    b2PolygonShape polygon;
    polygon.Set(points, count);
    Emit(polygon);
}

void ShapeBuilder::Polygon(std::span<const Vec2> points) {
    if (points.size() < 3) {
        problem_ = "needs at least 3 points";
        return;
    }
    // A box or any outline of up to 8 points needs no list of its own: every collider built
    // passes through here.
    std::array<b2Vec2, b2_maxPolygonVertices> few{};
    std::vector<b2Vec2> many;
    if (points.size() > few.size()) {
        many.resize(points.size());
    }
    // many has its final size before the span is taken, since resizing it later would leave the
    // span dangling.
    const std::span<b2Vec2> p = points.size() > few.size()
                                    ? std::span<b2Vec2>(many)
                                    : std::span<b2Vec2>(few.data(), points.size());
    std::transform(points.begin(), points.end(), p.begin(), [this](Vec2 v) { return Map(v); });
    const float area = SignedArea(p);
    if (std::fabs(area) <= b2_linearSlop * b2_linearSlop) {
        // A zero scale flattens any outline, which is no mistake in the points, so no message is
        // set.
        if (mapping_.scale.x != 0.0f && mapping_.scale.y != 0.0f) {
            problem_ = "points enclose no area";
        }
        return;
    }
    // Judged on the mapped points because a negative scale on one axis flips the winding. The ear
    // test below relies on counter-clockwise order.
    if (area < 0.0f) {
        std::reverse(p.begin(), p.end());  // counter-clockwise from here on
    }
    if (IsConvex(p) && p.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
        ConvexPiece(p.data(), static_cast<int>(p.size()));
        return;
    }
    // Ear clipping: concave or large outlines become triangles.
    std::vector<b2Vec2> rest(p.begin(), p.end());
    // Each pass removes a point or returns, so this bound is never the limit: 10 points need 7
    // passes. An outline of n points is cut into n - 2 triangles, so an L of 6 points gives 4,
    // less those too small to use.
    size_t guard = rest.size() * rest.size();
    while (rest.size() > 3 && guard-- > 0) {
        const size_t n = rest.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            const b2Vec2 a = rest[(i + n - 1) % n];
            const b2Vec2 b = rest[i];
            const b2Vec2 c = rest[(i + 1) % n];
            // Straight corners are passed over too, as they span no triangle.
            if (Cross(a, b, c) <= 0.0f) {
                continue;  // reflex corner
            }
            bool inside = false;
            for (size_t j = 0; j < n && !inside; ++j) {
                if (j != i && j != (i + n - 1) % n && j != (i + 1) % n) {
                    inside = PointInTriangle(rest[j], a, b, c);
                }
            }
            // With another point in the triangle, cutting here could cover ground outside the
            // outline.
            if (inside) {
                continue;
            }
            const b2Vec2 tri[3] = {a, b, c};
            ConvexPiece(tri, 3);
            // The ear's tip goes even if its triangle was too small to emit. The search then
            // starts over, as both neighbours have new corners.
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            problem_ = "outline crosses itself";
            return;
        }
    }
    if (rest.size() == 3) {
        ConvexPiece(rest.data(), 3);
    }
}

void ShapeBuilder::Edges(std::span<const Vec2> points) {
    if (points.size() < 2) {
        problem_ = "needs at least 2 points";
        return;
    }
    // The chain stays open: 4 points give at most 3 edges, and the last point is not joined to the
    // first.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const b2Vec2 a = Map(points[i]);
        const b2Vec2 b = Map(points[i + 1]);
        if (b2DistanceSquared(a, b) < b2_linearSlop * b2_linearSlop) {
            continue;
        }
        b2EdgeShape edge;
        edge.SetTwoSided(a, b);
        Emit(edge);
    }
}

}  // namespace engine
