// The inside of Physics: the Box2D world, the registered bodies and colliders, the collision
// filter and the transform sync. Internal to the physics module (components and Physics.cpp).
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/ContactEvents.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ShapeBuilder.h"

namespace engine {

class GameObject;

// Pulls Box2dMath.cpp into every program that has a physics world (see there).
void UseExactBox2dMath();

struct Physics::Impl final : public b2ContactFilter {
    explicit Impl(Engine& engine);
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // ----- registration (component hooks) -----
    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    void Register(Rigidbody2D& rb);
    void Unregister(Rigidbody2D& rb);
    // A collider needs building before the next step or query.
    void MarkDirty(Collider2D& c);
    // Destroys a collider's fixtures (and own static body) now.
    void RemoveFixtures(Collider2D& c);
    // A body appeared or went under object: its colliders (and its children's) re-attach.
    void BodiesChangedUnder(GameObject& object);
    // After fixtures of a body changed: recompute mass.
    void FixturesChanged(b2Body* body);
    // A collider was made a first-entries trigger or stopped being one.
    void FirstEntriesChanged(Collider2D& c);

    // ----- the step -----
    // Builds dirty colliders and pushes moved transforms into the world.
    void Sync();
    // A watched object changed (or an object needs its bodies and colliders looked at again).
    void NoteMoved(GameObject& object);
    void ForgetMoved(GameObject& object);
    // Watches the transforms that a body or collider on object depends on.
    static void Watch(GameObject& object);
    // The change log (Physics::ChangedIn): a box of world, the fixtures of a collider or of a
    // body where they stand now, or a body's swept boxes of the last step.
    void LogChange(const b2AABB& box);
    void LogFixtures(const FixtureList& fixtures);
    void LogBody(const b2Body& body, bool swept);
    // The body may be awake now: the next write-back looks at it (see WriteBack).
    void Stir(Rigidbody2D& rb);
    void StirBodyOf(const Collider2D& c);
    void StartKinematicMoves(float dt);
    void EndKinematicMoves();
    void WriteBack();
    void WriteBack(Rigidbody2D& rb);

    // ----- filter -----
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void Refilter(Collider2D& c);
    void RefilterAll();
    [[nodiscard]] bool Ignored(std::uint64_t a, std::uint64_t b) const;

    // Whether the collider is in the world now and can take part in contacts and queries.
    [[nodiscard]] static bool Participates(const Collider2D& c);

    Engine* engine = nullptr;
    b2World world;
    ContactEvents events;
    std::vector<Collider2D*> colliders;           // id order
    std::vector<Rigidbody2D*> bodies;             // creation order
    std::vector<Collider2D*> firstEntryTriggers;  // colliders with FirstEntriesOnly()
    std::uint64_t nextColliderId = 1;
    std::array<std::uint32_t, 32> layerMasks{};  // bit b of [a]: layers a and b collide
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ignored;  // sorted, first < second
    bool anyMoving = false;                                        // a kinematic move is pending
    std::uint64_t nextBodySeq = 1;

    // What the next sync looks at: objects whose transform or layer changed, colliders to
    // build, and scratch lists for the sync itself.
    std::vector<GameObject*> moved;
    std::vector<Collider2D*> dirtyColliders;
    std::vector<Rigidbody2D*> syncBodies;
    std::vector<Collider2D*> syncColliders;
    std::vector<Rigidbody2D*> deepBodies;  // write-back of bodies under other objects
    // Bodies that may be awake (Rigidbody2D::mayMove_): all that are, and a few that fell
    // asleep since. Write-back looks at these alone, so a resting pile costs nothing.
    std::vector<Rigidbody2D*> mayMove;

    struct Change {
        std::uint64_t serial = 0;
        b2AABB box{};
    };
    std::vector<Change> changes = std::vector<Change>(Physics::kChangeLog);  // a ring
    std::uint64_t changeSerial = 0;  // of the last change logged

    // Reused query storage.
    std::vector<b2Fixture*> queryFixtures;
    std::vector<RaycastHit2D> queryHits;
    std::vector<Collider2D*> queryColliders;

private:
    void CollectUnder(GameObject& object);
    void Build(Collider2D& c);
    [[nodiscard]] bool Reshape(Collider2D& c);
    void SyncCollider(Collider2D& c);
    [[nodiscard]] ShapeBuilder::Mapping MappingFor(const Collider2D& c) const;
    [[nodiscard]] static Rigidbody2D* FindRigidbody(GameObject& object);
};

}  // namespace engine
