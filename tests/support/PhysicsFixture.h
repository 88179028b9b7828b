// A container with N circles resting in it, built twice from one description: as an engine
// scene (objects with Rigidbody2D, CircleCollider2D and the do-nothing components a game's foods
// carry) and as a raw Box2D world with identical bodies and shapes, created in the same order
// the engine creates them, so the two step identically. Shared by tests and benchmarks.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

namespace physicsfixture {

inline constexpr float kBallRadius = 18.0f;  // world units
inline constexpr float kDensity = 1.0f;
inline constexpr float kFriction = 0.4f;
inline constexpr int kVelocityIterations = 8;
inline constexpr int kPositionIterations = 3;
inline constexpr float kStep = 0.02f;

// Stand-ins for what a game hangs on each food (ours: a picture, the merge rule's contact
// handler and the height marker's trigger-stay handler), doing next to nothing; with
// BodyHooks::FrameAndStep each ball also carries a behaviour with per-frame and per-step hooks,
// which our foods do not, to show what calling those costs.
class IdleSprite : public engine::Component {};
class IdleContacts : public engine::Component {
public:
    void OnContact(const engine::Contact& contact) override { contacts += contact.pointCount; }
    int contacts = 0;
};
class IdleStays : public engine::Component {
public:
    void OnTriggerStay(engine::Collider2D& /*other*/) override { ++stays; }
    int stays = 0;
};
class IdleBehaviour : public engine::Component {
public:
    void OnFrame() override { ++frames; }
    void OnPhysicsStep() override { ++steps; }
    int frames = 0;
    int steps = 0;
};
enum class BodyHooks { AsFoods, FrameAndStep };

// Where ball i of count starts (world units): rows filling the container from the floor up.
[[nodiscard]] engine::Vec2 BallStart(int i);

struct EnginePile {
    std::vector<engine::GameObject*> balls;
};
// Whether resting bodies may fall asleep. Awake, every step does the full work of a settling
// pile; with Sleep::Allowed (as the game runs) a pile at rest costs Box2D almost nothing, and
// what is left is the per-body work of whoever steps it.
enum class Sleep { Never, Allowed };

// Adds the container and count balls to the engine's active scene.
EnginePile BuildEnginePile(engine::Engine& engine, int count, Sleep sleep = Sleep::Never,
                           BodyHooks hooks = BodyHooks::AsFoods);

// The same world in raw Box2D (metres).
[[nodiscard]] std::unique_ptr<b2World> BuildRawPile(int count, Sleep sleep = Sleep::Never);
// Dynamic bodies awake now.
[[nodiscard]] int AwakeBodies(const b2World& world);
// The dynamic bodies of a raw pile, in ball order.
[[nodiscard]] std::vector<b2Body*> RawBalls(b2World& world);
void StepRaw(b2World& world);

}  // namespace physicsfixture
