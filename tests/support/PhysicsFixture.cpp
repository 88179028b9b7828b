/*
 * Builds the same pile of balls in a walled container twice, through the engine's components and
 * straight in Box2D, so that their steps can be compared. Both builders take the walls from kWalls
 * and the starting places from BallStart, in world units; the raw one divides by kPixelsPerMetre
 * because Box2D works in metres. Body and fixture order affects how Box2D solves contacts, so it
 * has to stay the same in both. RawBalls and AwakeBodies read a raw world, and StepRaw moves it on
 * by one fixed step.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody2D.h"

namespace physicsfixture {

namespace {

using engine::Vec2;

// The container: floor and two walls, in world units.
constexpr float kLeft = 90.0f;
constexpr float kRight = 990.0f;
constexpr float kFloor = 100.0f;
constexpr float kWallHeight = 1700.0f;
constexpr float kThickness = 40.0f;

struct WallSpec {
    Vec2 centre;
    Vec2 size;
};
// The inner faces lie exactly on the limits: the floor's centre is at y = 100 - 20 = 80, so its
// top is at 100. The floor is 900 + 2 * 40 = 980 wide and closes the corners under both walls.
constexpr std::array<WallSpec, 3> kWalls = {{
    {{(kLeft + kRight) * 0.5f, kFloor - kThickness * 0.5f},
     {kRight - kLeft + 2 * kThickness, kThickness}},
    {{kLeft - kThickness * 0.5f, kFloor + kWallHeight * 0.5f}, {kThickness, kWallHeight}},
    {{kRight + kThickness * 0.5f, kFloor + kWallHeight * 0.5f}, {kThickness, kWallHeight}},
}};

b2Vec2 ToMetres(Vec2 v) {
    return {v.x / engine::kPixelsPerMetre, v.y / engine::kPixelsPerMetre};
}

}  // namespace

Vec2 BallStart(int i) {
    const float pitch = 2.0f * kBallRadius + 4.0f;
    // With a pitch of 40 this is (900 - 40) / 40 = 21.5, cut to 21. The pitch held back leaves
    // room for the shift of odd rows: ball 41 ends row 1 at x = 932, well inside 990.
    const int perRow = static_cast<int>((kRight - kLeft - pitch) / pitch);
    const int row = i / perRow;
    const int col = i % perRow;
    // Odd rows shift by half a ball so the pile interlocks instead of standing in columns.
    const float x = kLeft + pitch * 0.5f + 2.0f + static_cast<float>(col) * pitch +
                    (row % 2 == 1 ? pitch * 0.5f : 0.0f);
    const float y = kFloor + kBallRadius + 2.0f + static_cast<float>(row) * pitch;
    return {x, y};
}

EnginePile BuildEnginePile(engine::Engine& eng, int count, Sleep sleep, BodyHooks hooks) {
    eng.GetPhysics().SetAllowSleeping(sleep == Sleep::Allowed);
    for (const WallSpec& w : kWalls) {
        engine::GameObject& o = eng.CreateObject("Wall");
        o.GetTransform().SetPosition({w.centre.x, w.centre.y, 0.0f});
        auto* box = o.AddComponent<engine::BoxCollider2D>();
        box->SetSize(w.size);
        box->SetFriction(kFriction);
    }
    EnginePile pile;
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = eng.CreateObject("Ball");
        const Vec2 p = BallStart(i);
        o.GetTransform().SetPosition({p.x, p.y, 0.0f});
        auto* rb = o.AddComponent<engine::Rigidbody2D>();
        // Mass comes from the circle's density and area, as it does for the raw fixtures.
        rb->SetUseAutoMass(true);
        auto* circle = o.AddComponent<engine::CircleCollider2D>();
        circle->SetRadius(kBallRadius);
        circle->SetDensity(kDensity);
        circle->SetFriction(kFriction);
        o.AddComponent<IdleSprite>();
        if (hooks == BodyHooks::FrameAndStep) {
            o.AddComponent<IdleBehaviour>();
        }
        o.AddComponent<IdleContacts>();
        o.AddComponent<IdleStays>();
        pile.balls.push_back(&o);
    }
    return pile;
}

std::unique_ptr<b2World> BuildRawPile(int count, Sleep sleep) {
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    world->SetAllowSleeping(sleep == Sleep::Allowed);
    // The engine makes bodies as Rigidbody2D components switch on, and fixtures (and the
    // walls' own static bodies) at the next step in collider order: do the same here.
    std::vector<b2Body*> balls;
    for (int i = 0; i < count; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = ToMetres(BallStart(i));
        // Box2D's default is 0, so this must be set to match the damping of the engine's bodies.
        def.angularDamping = 0.05f;
        balls.push_back(world->CreateBody(&def));
    }
    for (const WallSpec& w : kWalls) {
        b2BodyDef def;
        // A b2BodyDef is static unless told otherwise, which RawBalls and AwakeBodies rely on to
        // leave the walls out.
        def.position = ToMetres(w.centre);
        b2Body* body = world->CreateBody(&def);
        const float hx = w.size.x * 0.5f;
        const float hy = w.size.y * 0.5f;
        const std::array<b2Vec2, 4> corners = {ToMetres({-hx, -hy}), ToMetres({hx, -hy}),
                                               ToMetres({hx, hy}), ToMetres({-hx, hy})};
        b2PolygonShape shape;
        shape.Set(corners.data(), 4);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = kFriction;
        body->CreateFixture(&fd);
    }
    for (b2Body* body : balls) {
        b2CircleShape shape;
        shape.m_radius = kBallRadius / engine::kPixelsPerMetre;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = kDensity;
        fd.friction = kFriction;
        body->CreateFixture(&fd);
    }
    return world;
}

// Puts ball i at index i, so it can be paired with the engine pile's ball i.
std::vector<b2Body*> RawBalls(b2World& world) {
    std::vector<b2Body*> out;
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody) {
            out.push_back(b);
        }
    }
    std::reverse(out.begin(), out.end());  // Box2D lists the newest body first
    return out;
}

int AwakeBodies(const b2World& world) {
    int n = 0;
    for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) {
        n += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;
    }
    return n;
}

void StepRaw(b2World& world) {
    world.Step(kStep, kVelocityIterations, kPositionIterations);
}

}  // namespace physicsfixture
