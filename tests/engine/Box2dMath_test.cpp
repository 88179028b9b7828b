// Box2D, as the engine links it (Debian's shared library here, compiled in for the browser),
// turns angles into rotations with the exact trigonometry of base/DetMath, not the C library's.
#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "base/DetMath.h"

namespace {

using Box2dMathTest = enginetest::EngineTest;  // an engine, so its physics world is linked in

TEST_F(Box2dMathTest, Box2DRotatesWithTheExactSineAndCosine) {
    // A tumbling box's angle in the sandbox, where the desktop and browser builds first parted:
    // glibc rounds its sine one unit high; the nearest float is 0x1.584b9cp-2.
    const float angle = 0x1.5f22ecp-2f;
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    body->SetTransform(b2Vec2(0.0f, 0.0f), angle);
    EXPECT_EQ(body->GetTransform().q.s, 0x1.584b9cp-2f);
    EXPECT_EQ(body->GetTransform().q.s, base::Sin(angle));
    EXPECT_EQ(body->GetTransform().q.c, base::Cos(angle));

    // The same after a step, where Box2D computes the rotation from the integrated angle.
    body->SetAngularVelocity(3.0f);
    world.Step(1.0f / 50.0f, 8, 3);
    EXPECT_EQ(body->GetTransform().q.s, base::Sin(body->GetAngle()));
    EXPECT_EQ(body->GetTransform().q.c, base::Cos(body->GetAngle()));

    // The C library underneath still rounds it the other way, so the checks above can fail.
    using Sine = float (*)(float);
    if (auto* libc = reinterpret_cast<Sine>(dlsym(RTLD_NEXT, "sinf"))) {
        volatile float x = angle;
        EXPECT_EQ(libc(x), 0x1.584b9ep-2f);
    }
}

}  // namespace
