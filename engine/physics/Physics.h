// 2D physics over Box2D 2.4: the world, the fixed step, contact and trigger events, queries.
//
// World units are the play field's logical units (y up); Box2D works in metres, kPixelsPerMetre
// of our units to one metre. All conversion happens in this module and its components
// (engine/physics/). Velocities are world units per second, angles degrees, masses kilograms.
//
// One physics step (Engine calls Step then DeliverEvents, once per fixed step):
//   1. build colliders switched on or changed since the last step, push transforms that the game
//      moved into their bodies (a teleport that keeps velocity), resize fixtures whose scale
//      changed (in place: contacts go on, no exit and enter); only what changed is looked at:
//      transforms of bodies and colliders report their changes (Transform::WatchMoves)
//   2. the Box2D step; begin/end contacts are queued (the world is locked in its callbacks)
//   3. body poses written back to transforms (not counted as a game move), for the bodies that
//      were awake in the step: a sleeping body costs nothing
//   4. DeliverEvents: queued events sorted by collider id pair, then trigger stays
// Event rules, for every component of both colliders' objects that is switched on, active and
// started (OnStart has run before any contact reaches it):
//   - OnContact once when two colliders start touching, each side seeing the contact from its side
//   - OnTriggerEnter on both sides when a trigger (sensor) and another collider start to overlap,
//     OnTriggerStay in every later step while they overlap, OnTriggerExit when they stop
//   - a contact reaches both sides as the step reported it, while both colliders are alive: a
//     callback that switches a collider off takes back none of that step's other contacts, so
//     a third body touching one of two that a callback just switched off still hears of it
//   - a trigger event is delivered when both colliders are still alive and switched on as its
//     delivery begins; once begun both sides get it, even if the first side switches the other
//     off
//   - switching a collider off, deactivating its object, removing or destroying it ends its
//     overlaps: OnTriggerExit reaches the other side at the next delivery point, which is the
//     next DeliverEvents or, for a collider about to be deleted at the end of the frame, just
//     before deletion (DeliverExits), whichever comes first; the leaving collider and its object
//     are still readable then. Components that are themselves off, inactive or destroyed get
//     no call, so in practice only the other side hears it
//   - objects created and components added inside a callback take part from the next step
//   - a one-way platform's passing contacts (PlatformEffector2D) raise no OnContact
// Ordering never depends on pointers: colliders carry ids from a counter that is never reused.
// Main thread only. Nothing here allocates per step once the world is steady (event storage is
// reused), apart from what Box2D itself allocates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Collider2D;
class Engine;
class GameObject;
class PlatformEffector2D;
class Rigidbody2D;

inline constexpr float kPixelsPerMetre = 100.0f;
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// A physical contact that began this step, as seen from one side.
struct Contact {
    Ref<Collider2D> collider;       // this side's collider
    Ref<Collider2D> otherCollider;  // the other side's
    Ref<GameObject> otherObject;
    std::array<Vec2, 2> points{};  // world units
    int pointCount = 0;
    Vec2 normal;            // unit, from this side towards the other
    Vec2 relativeVelocity;  // the other side's velocity minus this side's, world units per second
};

// One hit of a ray cast, circle cast or overlap query.
struct RaycastHit2D {
    Ref<Collider2D> collider;
    Vec2 point;             // world units: where the ray or the cast circle first touches
    Vec2 normal;            // unit surface normal of the hit collider at point (zero if undefined)
    float distance = 0.0f;  // world units travelled along the direction before the hit
    float fraction = 0.0f;  // distance / the query's distance (0 for overlaps)
};

class Physics {
public:
    explicit Physics(Engine& engine);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Pushes moved transforms into bodies, steps the world by dt seconds, writes body poses
    // back to transforms and queues this step's contact and trigger events.
    void Step(double dt);
    // Calls OnContact / OnTriggerEnter / OnTriggerStay / OnTriggerExit for the queued events.
    void DeliverEvents();
    // Delivers queued trigger exits now. The engine calls it before it deletes destroyed objects
    // and removed components, so the leaving collider can still be read. No-op inside a delivery.
    void DeliverExits();
    // Called once by the engine as it tears down: no further calls reach components.
    void StopEvents();
    // The engine, between the old scene's objects and the new one's: a world left with no body
    // and no collider starts afresh (same settings), so a scene's physics never depends on the
    // scenes before it (Box2D reuses its tree nodes in the order they were freed, which orders
    // the contacts). A world that still holds something is left as it is.
    void ResetIfEmpty();
    // Engine internal: a watched transform changed (Transform::WatchMoves), or an object whose
    // change was noted is deleted before the next sync.
    void NoteMoved(GameObject& object);
    void ForgetMoved(GameObject& object);

    // ----- world settings -----
    // Gravity in world units per second squared; default (0, -9.81 m/s²).
    void SetGravity(Vec2 gravity);
    [[nodiscard]] Vec2 Gravity() const;
    // Whether resting bodies may sleep (default true). Sleeping bodies cost almost nothing.
    void SetAllowSleeping(bool allow);
    // Whether queries hit trigger colliders (default true).
    void SetQueriesHitTriggers(bool hit);
    [[nodiscard]] bool QueriesHitTriggers() const { return queriesHitTriggers_; }

    // ----- who collides with whom -----
    // The layer collision matrix (layers 0..31); every pair collides by default. Applies to
    // triggers too; takes effect at the next step (existing contacts are filtered again).
    void SetLayersCollide(int layerA, int layerB, bool collide);
    [[nodiscard]] bool LayersCollide(int layerA, int layerB) const;
    // Makes two colliders pass through each other (ignore = true) or collide again. Takes effect
    // at once: a contact between them ends in the next step. Forgotten when either is destroyed.
    void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
    [[nodiscard]] bool IsIgnoringCollision(const Collider2D& a, const Collider2D& b) const;

    // ----- queries -----
    // Every query first brings the world up to date with transforms moved since the last step,
    // then tests the colliders switched on now, on layers in layerMask (bit n = layer n).
    // Colliders that contain the origin of a ray are not hit by it. Results of the *All forms
    // are sorted by distance, then collider id; each collider appears at most once.

    // The first collider along the ray; none for a zero direction or a distance <= 0.
    [[nodiscard]] std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance,
                                                      std::uint32_t layerMask = kAllLayers);
    // Fills out (cleared first; reuse it to avoid allocations) and returns the hit count.
    int RaycastAll(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask,
                   std::vector<RaycastHit2D>& out);
    // Sweeps a circle of radius (world units) from origin along direction. A zero direction or
    // zero distance makes it an overlap test of the circle at origin. Colliders the circle
    // overlaps at the start are hit with distance and fraction 0.
    int CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                   std::uint32_t layerMask, std::vector<RaycastHit2D>& out);
    [[nodiscard]] std::vector<RaycastHit2D> CircleCast(Vec2 origin, float radius, Vec2 direction,
                                                       float distance,
                                                       std::uint32_t layerMask = kAllLayers);
    // Colliders overlapping a circle (sorted by id into out) / the one with the lowest id.
    int OverlapCircleAll(Vec2 centre, float radius, std::uint32_t layerMask,
                         std::vector<Collider2D*>& out);
    [[nodiscard]] Collider2D* OverlapCircle(Vec2 centre, float radius,
                                            std::uint32_t layerMask = kAllLayers);
    // The collider with the lowest id that contains the point, or null.
    [[nodiscard]] Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask = kAllLayers);

    // ----- what changed where -----
    // Every change that can alter a query's answer (a collider built, removed, resized or
    // refiltered, a body moved by the step or by the game, or switched in or out of the world)
    // is logged with the box of world it touched. A caller that keeps the answer of a query
    // over a region asks whether anything changed in that box (world units) since it last
    // looked: seen is its place in the log (start at ChangeSerial() after the query), and is
    // moved to the end. The world is brought up to date first, as queries do. Also true when
    // the log no longer reaches back to seen (it keeps the last kChangeLog changes).
    static constexpr std::uint64_t kChangeLog = 1024;
    [[nodiscard]] bool ChangedIn(Vec2 lo, Vec2 hi, std::uint64_t& seen);
    [[nodiscard]] std::uint64_t ChangeSerial() const;

    // ----- figures (tests, benchmarks) -----
    [[nodiscard]] int BodyCount() const;
    // Dynamic and kinematic bodies awake now.
    [[nodiscard]] int AwakeBodyCount() const;
    // Contacts whose shapes touch now (the solver's workload).
    [[nodiscard]] int TouchingContactCount() const;

    // ----- used by the physics components -----
    struct Impl;
    [[nodiscard]] Impl& Internals() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    bool queriesHitTriggers_ = true;
};

}  // namespace engine
