// Ray casts, circle casts and overlap tests of Physics.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Points and travel vectors pass through these two helpers; normals and fractions have no unit and
// are copied as they are.
b2Vec2 ToMetres(Vec2 v) {
    return {v.x / kPixelsPerMetre, v.y / kPixelsPerMetre};
}

Vec2 ToWorld(b2Vec2 v) {
    return {v.x * kPixelsPerMetre, v.y * kPixelsPerMetre};
}

// Tests the layer by its bit: a mask of 5 (bits 0 and 2) takes layers 0 and 2 and refuses layer 1.
// The shift needs a layer in 0..31.
bool Accepts(const b2Fixture* f, std::uint32_t layerMask, bool hitTriggers) {
    if (f->IsSensor() && !hitTriggers) {
        return false;
    }
    const int layer = ColliderOf(f)->GetGameObject().Layer();
    return (layerMask & (1u << layer)) != 0;
}

// Strict order by distance, then collider id. Ids are unique, so once each collider appears a
// single time no two hits compare equal and the sorted result doesn't depend on the order Box2D
// reported them.
bool Nearer(const RaycastHit2D& x, const RaycastHit2D& y) {
    if (x.distance != y.distance) {
        return x.distance < y.distance;
    }
    return x.collider->ColliderId() < y.collider->ColliderId();
}

// Keeps the nearest hit per collider.
void AddHit(std::vector<RaycastHit2D>& out, const RaycastHit2D& hit) {
    // A collider can be reported several times, through several fixtures or several children of
    // one shape. The linear search keeps one entry for it; on equal distances the entry already
    // stored stays.
    for (RaycastHit2D& h : out) {
        if (h.collider == hit.collider) {
            if (Nearer(hit, h)) {
                h = hit;
            }
            return;
        }
    }
    out.push_back(hit);
}

// Serves both ray queries. With all_ set, hits go to out_, which must then be non-null; otherwise
// out_ is unused and the result is left in found_ and best_.
class RayCollector final : public b2RayCastCallback {
public:
    RayCollector(std::uint32_t mask, bool triggers, bool all, float length,
                 std::vector<RaycastHit2D>* out)
        : mask_(mask), triggers_(triggers), all_(all), length_(length), out_(out) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        if (!Accepts(fixture, mask_, triggers_)) {
            return -1.0f;  // filter out, keep going
        }
        RaycastHit2D hit;
        hit.collider = ColliderOf(fixture);
        hit.point = ToWorld(point);
        hit.normal = {normal.x, normal.y};
        hit.fraction = fraction;
        // The ray was built exactly length_ units long, so a fraction of 0.25 on a 300 unit ray is
        // 75 units.
        hit.distance = fraction * length_;
        if (all_) {
            AddHit(*out_, hit);
            // Returning 1 leaves the ray at full length, so farther fixtures are still reported.
            return 1.0f;
        }
        // Box2D reports fixtures in no order of distance, so the first report needn't be the
        // nearest and each one is compared with the best so far.
        if (!found_ || Nearer(hit, best_)) {
            best_ = hit;
            found_ = true;
        }
        return fraction;  // clip: only nearer fixtures from here on
    }

    bool found_ = false;
    RaycastHit2D best_;

private:
    std::uint32_t mask_;
    bool triggers_;
    bool all_;
    float length_;
    std::vector<RaycastHit2D>* out_;
};

// Gathers candidates only: the tree compares enlarged boxes, so a listed fixture may not touch the
// query shape at all, and a shape with several children can be listed more than once. Callers must
// run an exact test.
class AabbCollector final : public b2QueryCallback {
public:
    explicit AabbCollector(std::vector<b2Fixture*>& out) : out_(&out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        out_->push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>* out_;
};

}  // namespace

std::optional<RaycastHit2D> Physics::Raycast(Vec2 origin, Vec2 direction, float distance,
                                             std::uint32_t layerMask) {
    const float len = direction.Length();
    // Guards the division by len below and the ray cast, which needs a ray of non-zero length.
    // Written as a negation, the distance test also turns away NaN.
    if (len == 0.0f || !(distance > 0.0f)) {
        return std::nullopt;
    }
    impl_->Sync();
    // The direction needn't be unit length: (0, 2) with distance 50 is scaled by 25, ending 50
    // units above the origin.
    const Vec2 end = origin + direction * (distance / len);
    RayCollector collector(layerMask, queriesHitTriggers_, false, distance, nullptr);
    impl_->world.RayCast(&collector, ToMetres(origin), ToMetres(end));
    if (!collector.found_) {
        return std::nullopt;
    }
    return collector.best_;
}

int Physics::RaycastAll(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask,
                        std::vector<RaycastHit2D>& out) {
    out.clear();
    const float len = direction.Length();
    if (len == 0.0f || !(distance > 0.0f)) {
        return 0;
    }
    impl_->Sync();
    const Vec2 end = origin + direction * (distance / len);
    RayCollector collector(layerMask, queriesHitTriggers_, true, distance, &out);
    impl_->world.RayCast(&collector, ToMetres(origin), ToMetres(end));
    std::sort(out.begin(), out.end(), Nearer);
    return static_cast<int>(out.size());
}

int Physics::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                        std::uint32_t layerMask, std::vector<RaycastHit2D>& out) {
    out.clear();
    // Must come before the candidates are gathered, since syncing builds colliders and can change
    // the fixtures that the list points to.
    impl_->Sync();
    const float len = direction.Length();
    // Without a sweep, travel stays zero and only the overlap test in the loop can give hits.
    const bool sweep = len > 0.0f && distance > 0.0f;
    const Vec2 travel = sweep ? direction * (distance / len) : Vec2{};
    const float r = std::fabs(radius) / kPixelsPerMetre;

    const b2Vec2 start = ToMetres(origin);
    const b2Vec2 finish = ToMetres(origin + travel);
    // Bounds of the whole sweep. Radius 50 travelling (200, 0) from the origin gives (-0.5, -0.5)
    // to (2.5, 0.5) in metres.
    b2AABB box;
    box.lowerBound = b2Min(start, finish) - b2Vec2(r, r);
    box.upperBound = b2Max(start, finish) + b2Vec2(r, r);
    auto& candidates = impl_->queryFixtures;
    candidates.clear();
    AabbCollector collector(candidates);
    impl_->world.QueryAABB(&collector, box);

    b2CircleShape circle;
    circle.m_radius = r;
    circle.m_p.SetZero();
    b2Transform circleXf;
    circleXf.Set(start, 0.0f);

    for (b2Fixture* f : candidates) {
        if (!Accepts(f, layerMask, queriesHitTriggers_)) {
            continue;
        }
        const b2Shape* shape = f->GetShape();
        const b2Transform& xf = f->GetBody()->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            RaycastHit2D hit;
            hit.collider = ColliderOf(f);
            // Tested before the sweep so that a collider touched at the start is reported with the
            // default distance and fraction of 0.
            if (b2TestOverlap(shape, child, &circle, 0, xf, circleXf)) {
                // Already touching at the start: the nearest point of the collider's core.
                b2DistanceInput in;
                in.proxyA.Set(shape, child);
                in.proxyB.Set(&circle, 0);
                in.transformA = xf;
                in.transformB = circleXf;
                // Radii are left out to measure between cores: the circle counts as its centre,
                // and a round collider as its own centre too, so the point isn't on its rim.
                in.useRadii = false;
                b2SimplexCache cache;
                // A zero count tells b2Distance that there is no earlier result to start from; the
                // rest of the cache is then not read.
                cache.count = 0;
                b2DistanceOutput d;
                b2Distance(&d, &cache, &in);
                // A core distance of 0 means the origin lies in or on the collider's core. The
                // point is then the origin itself, which makes away zero and leaves the normal
                // zero.
                hit.point = d.distance > 0.0f ? ToWorld(d.pointA) : origin;
                const Vec2 away = (origin - hit.point);
                const float awayLen = away.Length();
                hit.normal = awayLen > 0.0f ? away * (1.0f / awayLen) : Vec2{};
                AddHit(out, hit);
                continue;
            }
            if (!sweep) {
                continue;
            }
            b2ShapeCastInput in;
            in.proxyA.Set(shape, child);
            in.proxyB.Set(&circle, 0);
            in.transformA = xf;
            in.transformB = circleXf;
            // The collider stands still as proxy A while the circle moves as B, so lambda is the
            // fraction of travel covered: 0.25 of 400 units is a distance of 100.
            in.translationB = ToMetres(travel);
            b2ShapeCastOutput cast;
            if (!b2ShapeCast(&cast, &in) || cast.lambda > 1.0f) {
                continue;
            }
            hit.point = ToWorld(cast.point);
            hit.normal = Vec2{cast.normal.x, cast.normal.y};
            hit.fraction = cast.lambda;
            hit.distance = cast.lambda * distance;
            AddHit(out, hit);
        }
    }
    std::sort(out.begin(), out.end(), Nearer);
    return static_cast<int>(out.size());
}

std::vector<RaycastHit2D> Physics::CircleCast(Vec2 origin, float radius, Vec2 direction,
                                              float distance, std::uint32_t layerMask) {
    std::vector<RaycastHit2D> out;
    CircleCast(origin, radius, direction, distance, layerMask, out);
    return out;
}

int Physics::OverlapCircleAll(Vec2 centre, float radius, std::uint32_t layerMask,
                              std::vector<Collider2D*>& out) {
    out.clear();
    auto& hits = impl_->queryHits;
    // A zero direction makes this a pure overlap test, and each collider comes back once because
    // hits are merged per collider.
    CircleCast(centre, radius, Vec2{}, 0.0f, layerMask, hits);
    for (const RaycastHit2D& h : hits) {
        out.push_back(h.collider.Get());
    }
    // Empties the shared list so no references linger in it between queries, while its capacity is
    // kept for the next one.
    hits.clear();
    std::sort(out.begin(), out.end(), [](const Collider2D* x, const Collider2D* y) {
        return x->ColliderId() < y->ColliderId();
    });
    return static_cast<int>(out.size());
}

Collider2D* Physics::OverlapCircle(Vec2 centre, float radius, std::uint32_t layerMask) {
    auto& found = impl_->queryColliders;
    OverlapCircleAll(centre, radius, layerMask, found);
    // The list is sorted by id, so its front is the lowest.
    return found.empty() ? nullptr : found.front();
}

Collider2D* Physics::OverlapPoint(Vec2 point, std::uint32_t layerMask) {
    impl_->Sync();
    const b2Vec2 p = ToMetres(point);
    b2AABB box;
    // A box of no size still finds every fixture whose tree box contains the point; TestPoint then
    // decides exactly. Edge and chain shapes contain no point, so they never match.
    box.lowerBound = p;
    box.upperBound = p;
    auto& candidates = impl_->queryFixtures;
    candidates.clear();
    AabbCollector collector(candidates);
    impl_->world.QueryAABB(&collector, box);
    Collider2D* best = nullptr;
    for (b2Fixture* f : candidates) {
        if (Accepts(f, layerMask, queriesHitTriggers_) && f->TestPoint(p)) {
            Collider2D* c = ColliderOf(f);
            // Keeping the minimum makes the answer independent of tree order, and a fixture listed
            // twice does no harm.
            if (best == nullptr || c->ColliderId() < best->ColliderId()) {
                best = c;
            }
        }
    }
    return best;
}

}  // namespace engine
