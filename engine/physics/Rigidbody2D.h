// A rigid body: makes the colliders on its object (and on children without a body of their own)
// move under physics.
//
// Content fields: bodyType ("Dynamic", "Kinematic" or "Static"), simulated, mass, useAutoMass,
// gravityScale, linearDrag, angularDrag, fixedRotation, angularVelocity (degrees per second at
// the start; a kinematic body keeps it, so content can make a turning roller). With useAutoMass
// false (the default) the body has exactly `mass` kilograms whatever its colliders' size; with
// true the mass follows the colliders' area and density. Change values at run time through the
// setters, which apply at once. The Box2D body exists from OnEnable until the component is
// destroyed; while the component is switched off, its object inactive or simulated false, the body
// is out of the world: it does not move, touch anything or show up in queries. Units: world units,
// seconds, degrees, kilograms. Main thread only; not during the Box2D step (no game code runs
// there).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

class b2Body;

namespace engine {

class Rigidbody2D : public Component {
public:
    enum class BodyType { Dynamic, Kinematic, Static };

    Rigidbody2D() = default;
    ~Rigidbody2D() override;

    void Reflect(Fields& fields) override;
    void OnLoad() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    [[nodiscard]] BodyType GetBodyType() const { return type_; }
    void SetBodyType(BodyType type);
    // Turns the body on and off in the world; off, it keeps its velocity for when it returns.
    [[nodiscard]] bool Simulated() const { return simulated_; }
    void SetSimulated(bool simulated);

    [[nodiscard]] float Mass() const;
    void SetMass(float kilograms);
    void SetUseAutoMass(bool autoMass);
    [[nodiscard]] float GravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    void SetLinearDrag(float drag);
    void SetAngularDrag(float drag);
    void SetFixedRotation(bool fixed);

    // World units per second.
    [[nodiscard]] Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    // Degrees per second, counter-clockwise.
    [[nodiscard]] float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // A force (kg·world units/s²) applied at the centre of mass over the next step.
    void AddForce(Vec2 force);
    // An instant change of momentum (kg·world units/s) at the centre of mass.
    void AddImpulse(Vec2 impulse);
    // Kinematic bodies: moves to position during the next step, pushing what is in the way.
    void MovePosition(Vec2 position);

    // The body's position in world units (its object's position after each step).
    [[nodiscard]] Vec2 Position() const;
    [[nodiscard]] bool IsAwake() const;
    void WakeUp();

private:
    friend struct Physics::Impl;

    void CreateBody();
    // Puts the Box2D body in the world or takes it out (also logged as a change).
    void SetInWorld(bool in);
    // Something may have woken the body: it goes on the list of bodies the step may move.
    void Stir();
    void ApplySettings();
    void ApplyMass();
    [[nodiscard]] bool InWorld() const;

    Physics* physics_ = nullptr;
    std::string bodyType_ = "Dynamic";
    BodyType type_ = BodyType::Dynamic;
    bool simulated_ = true;
    float mass_ = 1.0f;
    bool useAutoMass_ = false;
    float gravityScale_ = 1.0f;
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool fixedRotation_ = false;
    Vec2 pendingVelocity_;                 // kept while there is no body yet
    float pendingAngularVelocity_ = 0.0f;  // degrees per second, likewise

    b2Body* body_ = nullptr;
    bool mayMove_ = false;             // in Physics' list of bodies that may move in a step
    std::uint64_t seq_ = 0;            // creation order, for a sync in a fixed order
    std::uint64_t syncedVersion_ = 0;  // transform version the body matches
    Vec2 moveTarget_;
    Vec2 velocityBeforeMove_;
    bool moving_ = false;
    int depth_ = 0;  // parents above it, so write-back goes parents first
};

}  // namespace engine
