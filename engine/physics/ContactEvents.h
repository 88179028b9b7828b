// Contact and trigger bookkeeping: listens to Box2D while it steps (when the world is locked),
// keeps which collider pairs touch, and delivers the queued calls afterwards.
// Rules and timing are written in engine/physics/Physics.h. Internal to the physics module.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/PairTable.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider2D;

class ContactEvents final : public b2ContactListener {
public:
    // world: told of bodies that a contact beginning or ending wakes.
    explicit ContactEvents(Physics::Impl& world);

    // Marks the start of a step: pairs that begin touching from here on get no stay this step.
    void BeginStep();
    // Takes the snapshot of trigger pairs that stayed through the step.
    void EndStep();
    // Delivers the step's events, then the stays, then exits raised by those calls.
    void Deliver();
    // Delivers queued exits (raised outside a step) now, unless a delivery is running.
    void DeliverExits();
    // No more calls reach components; queued events are dropped.
    void Stop();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

private:
    enum class Kind : std::uint8_t { None, Contact, Enter, Exit };

    // Colliders that touch, keyed by their ids (lo < hi). Raw pointers are safe: every way a
    // fixture leaves the world goes through Box2D, which ends the pair first.
    struct Pair {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        Collider2D* a = nullptr;  // the collider with id lo
        Collider2D* b = nullptr;
        int count = 0;  // touching Box2D contacts (an edge collider has one per segment)
        bool trigger = false;
        std::uint64_t bornStep = 0;
    };
    struct Event {
        Kind kind = Kind::None;
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        std::uint64_t seq = 0;
        Ref<Collider2D> a;  // id lo
        Ref<Collider2D> b;
        std::array<Vec2, 2> points{};
        int pointCount = 0;
        Vec2 normal;            // from a towards b
        Vec2 relativeVelocity;  // b's minus a's
    };
    // A trigger pair that stayed through the step, found again by its ids at delivery.
    struct Stay {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
    };
    static Pair* FindTrigger(std::vector<Pair>& table, std::uint64_t lo, std::uint64_t hi);
    void Queue(Kind kind, const Pair& pair);
    void DispatchBatch();
    void DeliverQueued();
    void Dispatch(const Event& e);
    void CancelBegin(std::uint64_t lo, std::uint64_t hi);
    [[nodiscard]] bool EnterQueued(std::uint64_t lo, std::uint64_t hi) const;
    // Calls f on every component of the collider's object that may receive the hook now.
    template <class F>
    static void ForReceivers(Collider2D* collider, Component::Hook hook, F&& f);

    Physics::Impl* world_;
    PairTable<Pair> pairs_;  // touching pairs apart from triggers
    // Trigger pairs apart, sorted by (lo, hi): their stays go out in that order every step.
    std::vector<Pair> triggers_;
    std::vector<Event> queue_;
    std::vector<Event> delivering_;
    std::vector<Stay> stays_;
    std::vector<b2Contact*> passing_;  // contacts a one-way platform lets through (membership)
    std::uint64_t step_ = 0;
    std::uint64_t seq_ = 0;
    bool inDelivery_ = false;
    bool stopped_ = false;
};

}  // namespace engine
