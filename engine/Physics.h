// 2D physics over Box2D 2.4: the world, the fixed step, contact and trigger events, queries.
//
// World units are the play field's logical units; Box2D works in metres, kPixelsPerMetre of
// our units to one metre. All conversion happens in this module and its components.
// Main thread only; Box2D's world is locked during its own callbacks, so events are queued
// during the step and delivered by DeliverEvents after it.
#pragma once

#include <array>
#include <memory>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class Collider2D;
class Engine;
class GameObject;

inline constexpr float kPixelsPerMetre = 100.0f;

// A physical contact that began this step, as seen from one side.
struct Contact {
    Ref<Collider2D> collider;       // this side's collider
    Ref<Collider2D> otherCollider;  // the other side's
    Ref<GameObject> otherObject;
    std::array<Vec2, 2> points{};  // world units
    int pointCount = 0;
    Vec2 normal;            // from this side towards the other
    Vec2 relativeVelocity;  // world units per second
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
