// Base of the 2D colliders: a shape (given by the subclass) with material and trigger settings.
//
// A collider attaches to the Rigidbody2D on its own object or, failing that, on the nearest
// parent; with none it gets a static body of its own that follows its object's transform.
// Shape sizes are world units before the object's lossy scale (a circle of radius 50 on an
// object scaled 0.5 has radius 25); when the scale changes, the fixtures are resized before the
// next step, in place, so contacts and overlaps carry on.
// The collider takes part in physics while it is switched on and its object is active;
// switching it off removes its fixtures at once (ending contacts and overlaps, see Physics.h).
// Content fields: isTrigger, firstEntriesOnly, offset, density, friction, restitution (see each
// subclass for its shape). Change them at run time through the setters, which apply at once.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Recycled.h"
#include "engine/physics/Physics.h"

class b2Body;
class b2Fixture;

namespace engine {

class ShapeBuilder;

// A collider's Box2D fixtures (one for most shapes), in recycled memory (Recycled.h).
using FixtureList = std::vector<b2Fixture*, recycled::Allocator<b2Fixture*>>;

class Collider2D : public Component {
public:
    Collider2D() { fixtures_.reserve(1); }  // at creation, not in the step that builds it
    ~Collider2D() override;

    void Reflect(Fields& fields) override;
    void OnLoad() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    [[nodiscard]] bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // A trigger that reports first entries only: OnTriggerEnter once for each collider the
    // first time the two overlap, then nothing more for that collider, no stays and no exit.
    // The world then keeps nothing for such a pair while it overlaps, so a large volume that
    // many resting bodies sit in costs no work per step. For an owner that only needs to know
    // what has come in. Set it before the collider's first step: pairs that overlap already
    // carry on as ordinary trigger pairs.
    [[nodiscard]] bool FirstEntriesOnly() const { return firstEntriesOnly_; }
    void SetFirstEntriesOnly(bool on);
    // For a first-entries trigger: whether the collider with this id has entered it (and is
    // still alive).
    [[nodiscard]] bool HasEntered(std::uint64_t colliderId) const;
    [[nodiscard]] Vec2 Offset() const { return offset_; }
    void SetOffset(Vec2 offset);
    [[nodiscard]] float Density() const { return density_; }
    void SetDensity(float density);
    [[nodiscard]] float Friction() const { return friction_; }
    void SetFriction(float friction);
    [[nodiscard]] float Restitution() const { return restitution_; }
    void SetRestitution(float restitution);

    // The body this collider moves with, or null when it has a static body of its own (or none
    // yet: fixtures are built before the next step or query).
    [[nodiscard]] Rigidbody2D* AttachedRigidbody() const { return rigidbody_; }
    // Unique for the run, never reused; orders events and query results.
    [[nodiscard]] std::uint64_t ColliderId() const { return id_; }
    // Whether the collider currently has fixtures in the world.
    [[nodiscard]] bool InWorld() const { return !fixtures_.empty(); }
    // Whether a world point lies inside the collider's shape.
    [[nodiscard]] bool OverlapPoint(Vec2 point) const;

protected:
    // Describes the shape in the collider's local space (world units before scale, offset
    // included) through the builder's Circle / Polygon / Edges calls.
    virtual void MakeShapes(ShapeBuilder& builder) const = 0;
    // Subclasses call this when their shape fields change at run time.
    void ShapeChanged();

private:
    friend class Physics;
    friend struct Physics::Impl;
    friend class ContactEvents;
    friend class PlatformEffector2D;
    friend class ShapeBuilder;

    void ApplyMaterial();
    // Marks the fixtures' user data with whether an effector governs them.
    void TagFixtures();
    void RecordEntry(std::uint64_t colliderId);
    void ForgetEntry(std::uint64_t colliderId);

    Physics* physics_ = nullptr;
    std::uint64_t id_ = 0;
    bool isTrigger_ = false;
    bool firstEntriesOnly_ = false;
    std::vector<std::uint64_t> entered_;  // first-entries trigger: ids that came in, sorted
    Vec2 offset_;
    float density_ = 1.0f;
    float friction_ = 0.4f;
    float restitution_ = 0.0f;

    // World state, owned by Physics::Impl.
    FixtureList fixtures_;
    b2Body* body_ = nullptr;            // the body the fixtures hang on
    b2Body* ownBody_ = nullptr;         // our own static body, when no Rigidbody2D is found
    Rigidbody2D* rigidbody_ = nullptr;  // cleared by Physics when that body goes
    PlatformEffector2D* effector_ = nullptr;
    std::uint64_t syncedVersion_ = 0;  // transform version the fixtures match
    Vec3 builtScale_;
    Vec2 builtRelPosition_;  // pose relative to the body's object, for child colliders
    float builtRelRotation_ = 0.0f;
    int builtLayer_ = 0;
    bool wanted_ = false;  // switched on and active: should be in the world
    bool dirty_ = false;   // needs a full (re)build
    bool hasIgnores_ = false;
};

}  // namespace engine
