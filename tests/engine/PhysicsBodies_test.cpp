// Bodies and colliders in the world: filtering, the simulated flag, scale, one-way platforms,
// transform sync, and determinism.
#include <cstring>
#include <functional>

#include "PhysicsFixture.h"
#include "PhysicsTestKit.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PlatformEffector2D.h"
#include "engine/physics/PolygonCollider2D.h"

using engine::GameObject;
using engine::Vec2;
using enginetest::PhysicsTest;

namespace {

// Builds small worlds of blocks and balls, steps them a fixed number of times and compares where
// the bodies end up with positions worked out from their sizes. Lengths are in pixels and a step
// is 1/50 s, so 40 steps are 0.8 s. Tests that loop over cases in the fixture's engine destroy
// their objects and run one more frame before the next case. The last two tests build piles in
// engines of their own and compare the results exactly, between two runs and against a plain Box2D
// world.
class PhysicsBodiesTest : public PhysicsTest {};

TEST_F(PhysicsBodiesTest, IgnoredPairsAndLayersPassThrough) {
    struct Case {
        const char* name;
        bool ignorePair;
        bool separateLayers;
        bool whileResting;  // applied once the ball rests on the floor, not before
        bool fallsThrough;
    };
    const std::vector<Case> cases = {
        {"collide", false, false, false, false},
        {"ignored pair", true, false, false, true},
        {"ignored pair, applied while resting", true, false, true, true},
        {"layers that do not collide", false, true, false, true},
        {"layers, applied while resting", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& floor = Block("floor", {500, 300}, {600, 40});
        GameObject& ball = Ball("ball", {500, 400}, 30);
        ball.SetLayer(4);
        floor.SetLayer(6);
        // Runs either before the first step or once the ball has settled. In the second case the
        // change has to end a contact that already exists, not just prevent new ones.
        auto apply = [&] {
            if (c.ignorePair) {
                Phys().IgnoreCollision(Shape(ball), Shape(floor));
            }
            if (c.separateLayers) {
                Phys().SetLayersCollide(6, 4, false);
            }
        };
        if (!c.whileResting) {
            apply();
        }
        Steps(40);
        if (c.whileResting) {
            // The floor's top is at 300 + 20 = 320 and the radius is 30, so a resting ball has its
            // centre at 350.
            ASSERT_NEAR(At(ball).y, 350.0f, 3.0f);
            apply();
            Steps(40);
        }
        // With its centre below 250 the whole ball is under the floor: its top is then below 250 +
        // 30 = 280, the floor's lower face.
        EXPECT_EQ(At(ball).y < 250.0f, c.fallsThrough) << At(ball).y;
        EXPECT_EQ(Phys().IsIgnoringCollision(Shape(ball), Shape(floor)), c.ignorePair);
        // The layer setting belongs to the shared engine and would leak into the next case, so it
        // is switched back. The layers are named in the opposite order from apply, which works
        // only because the pair is symmetric. The ignored pair needs no reset, since the next case
        // makes new colliders.
        Phys().SetLayersCollide(4, 6, true);
        eng->Destroy(ball);
        eng->Destroy(floor);
        // A frame of zero length lets the destroys take effect without moving the simulation on.
        Frames(1, 0.0);
    }
}

TEST_F(PhysicsBodiesTest, NotSimulatedBodyStopsAndLeavesContactsAndQueries) {
    GameObject& ball = Ball("ball", {500, 800}, 30);
    Steps(10);
    const Vec2 before = At(ball);
    const Vec2 velocity = Body(ball).Velocity();
    ASSERT_LT(velocity.y, -100.0f);
    Body(ball).SetSimulated(false);
    Steps(10);
    EXPECT_EQ(At(ball), before);
    EXPECT_EQ(Phys().OverlapPoint(before), nullptr);
    // The floor appears while the ball is switched off, so the one contact counted below has to
    // come from the ball after its return. It then rests at 620 + 30 = 650.
    GameObject& floor = Block("floor", {500, 600}, {600, 40});
    auto& probe = Probe(floor);
    Body(ball).SetSimulated(true);
    EXPECT_EQ(Body(ball).Velocity(), velocity) << "velocity kept while off";
    Steps(40);
    EXPECT_EQ(probe.contacts.size(), 1u);
    EXPECT_NEAR(At(ball).y, 650.0f, 3.0f);
}

TEST_F(PhysicsBodiesTest, GrowingScaleResizesTheColliderAndPushesANeighbour) {
    // A food grows in from 0.1 to full size beside a resting neighbour, inside a trigger.
    GameObject& floor = Block("floor", {500, 80}, {1000, 40});
    GameObject& zone = Block("zone", {500, 300}, {1000, 600}, true);
    auto& zoneProbe = Probe(zone);
    GameObject& grower = Ball("grower", {500, 150}, 50);
    GameObject& neighbour = Ball("neighbour", {580, 150}, 50);
    (void)floor;
    // At scale 0.1 the radius is 5, so two balls 80 apart start clear of each other. At full size
    // they need 50 + 50 = 100, so the growth has to make 20 of room.
    grower.GetTransform().SetLocalScale({0.1f, 0.1f, 0.1f});
    Steps(20);
    const float restX = At(neighbour).x;
    // A point 20 to the right lies outside a radius of 5 but would lie inside the unscaled 50, so
    // this fails if the collider ignores the scale.
    EXPECT_FALSE(Shape(grower).OverlapPoint({At(grower).x + 20, At(grower).y}));
    for (int i = 1; i <= 15; ++i) {  // 0.3 s at one step per frame
        // Goes from 0.16 at i = 1 to 1 at i = 15, so the radius grows by 3 a step and the overlap
        // to be solved stays shallow.
        const float s = 0.1f + 0.9f * static_cast<float>(i) / 15.0f;
        grower.GetTransform().SetLocalScale({s, s, s});
        Steps(1);
    }
    Steps(20);
    EXPECT_TRUE(Shape(grower).OverlapPoint({At(grower).x + 45, At(grower).y}));
    EXPECT_GT(At(neighbour).x - At(grower).x, 99.0f) << "pushed apart to touching";
    EXPECT_GT(At(neighbour).x, restX + 10.0f);
    EXPECT_LT(Body(neighbour).Velocity().Length(), 200.0f) << "nudged, not flung";
    // Resizing in place keeps the overlaps going: one enter each, no exits.
    EXPECT_EQ(Only("Enter").size(), 2u);
    // Taking the shape out and putting it back at each new scale would show up here as exits. The
    // two enters are the two balls inside the zone.
    EXPECT_TRUE(Only("Exit").empty());
    (void)zoneProbe;
}

// Gravity is off, so the two directions mirror each other. At 300 per second, 40 steps carry a
// free ball 240, from 600 down to 360 or from 400 up to 640, well past a lid that covers 485 to
// 515. An offset of 180 degrees swaps the side that holds.
TEST_F(PhysicsBodiesTest, OneWayPlatformLetsThroughFromOneSideOnly) {
    struct Case {
        const char* name;
        float rotationalOffset;
        bool fromAbove;
        bool held;
    };
    const std::vector<Case> cases = {
        {"falling onto it from above", 0.0f, true, true},
        {"rising into it from below", 0.0f, false, false},
        {"flipped: falling from above passes", 180.0f, true, false},
        {"flipped: rising from below is held", 180.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal outlives a case; without this the contact of the first case would be counted
        // in the second.
        journal.clear();
        GameObject& lid = Block("lid", {500, 500}, {600, 30});
        auto* effector = lid.AddComponent<engine::PlatformEffector2D>();
        effector->SetRotationalOffset(c.rotationalOffset);
        Probe(lid);
        GameObject& ball = Ball("ball", {500, c.fromAbove ? 600.0f : 400.0f}, 25);
        Body(ball).SetGravityScale(0.0f);
        Body(ball).SetVelocity({0, c.fromAbove ? -300.0f : 300.0f});
        Steps(40);
        const float y = At(ball).y;
        const bool stayedOnItsSide = c.fromAbove ? y > 500.0f : y < 500.0f;
        EXPECT_EQ(stayedOnItsSide, c.held) << y;
        // Getting through is not enough: a ball that is let through must not have reported a
        // contact on the way.
        EXPECT_EQ(Only("Contact").size(), c.held ? 1u : 0u);
        eng->Destroy(ball);
        eng->Destroy(lid);
        Frames(1, 0.0);
    }
}

TEST_F(PhysicsBodiesTest, GameMovesTeleportBodiesAndKeepVelocity) {
    GameObject& ball = Ball("ball", {300, 900}, 20);
    Body(ball).SetGravityScale(0.0f);
    Body(ball).SetVelocity({100, 0});
    Steps(5);
    EXPECT_NEAR(At(ball).x, 310.0f, 0.01f);
    // The five steps before this moved the ball 5 * 2 = 10, to 310. The move replaces the position
    // only: the next step starts from 700 and adds 2 again, giving 702. It fails if the velocity
    // is dropped or if the body's old place is written back over the new one.
    ball.GetTransform().SetPosition({700, 200, 0});
    Steps(1);
    EXPECT_NEAR(At(ball).x, 702.0f, 0.01f);
    EXPECT_NEAR(At(ball).y, 200.0f, 0.01f);
    EXPECT_NEAR(Body(ball).Velocity().x, 100.0f, 0.01f);
}

TEST_F(PhysicsBodiesTest, KinematicMovePositionArrivesInOneStepAndPushes) {
    GameObject& paddle = Block("paddle", {300, 500}, {100, 20});
    paddle.AddComponent<engine::Rigidbody2D>()->SetBodyType(
        engine::Rigidbody2D::BodyType::Kinematic);
    GameObject& ball = Ball("ball", {300, 540}, 20);
    Body(ball).SetGravityScale(0.0f);
    Steps(1);
    for (int i = 1; i <= 10; ++i) {
        // Each target is 10 further up, which takes a speed of 500 per second for one step. The
        // ball's underside starts at 520 and the paddle's top at 510, so the paddle catches up
        // with it within the loop.
        Body(paddle).MovePosition({300, 500.0f + 10.0f * static_cast<float>(i)});
        Steps(1);
        EXPECT_NEAR(At(paddle).y, 500.0f + 10.0f * static_cast<float>(i), 0.01f);
    }
    // The speed of a move belongs to that move alone; if it stayed on the body, the paddle would
    // drift past its last target.
    EXPECT_EQ(Body(paddle).Velocity(), Vec2{});
    // With gravity off an untouched ball would still be at 540, while the paddle's top has reached
    // 610.
    EXPECT_GT(At(ball).y, 585.0f) << "pushed up by the paddle";
}

TEST_F(PhysicsBodiesTest, AKinematicBodyKeepsTheTurnItStartsWithAndShedsWhatLandsOnIt) {
    // A round cap turning clockwise from its first step (content's angularVelocity, set before
    // the body exists), and a ball dropped dead over its middle: a still cap would hold it there.
    for (const float turn : {0.0f, -180.0f}) {
        SCOPED_TRACE(turn);
        GameObject& cap = eng->CreateObject("cap");
        cap.GetTransform().SetPosition({500, 300, 0});
        // The settings are made before AddComponent, unlike in the tests that configure the
        // component it returns, so the component has to hold them until its body is created.
        auto body = std::make_unique<engine::Rigidbody2D>();
        body->SetBodyType(engine::Rigidbody2D::BodyType::Kinematic);
        body->SetAngularVelocity(turn);
        cap.AddComponent(std::move(body));
        auto* round = cap.AddComponent<engine::CircleCollider2D>();
        round->SetRadius(20);
        // Friction is what passes the cap's turn on to the ball; without it the ball would stay
        // balanced in both cases.
        round->SetFriction(1.0f);
        GameObject& ball = Ball("ball", {500, 380}, 30);
        Steps(150);
        EXPECT_NEAR(Body(cap).AngularVelocity(), turn, 0.01f);
        // A ball balanced on the cap has its centre at 320 + 30 = 350, so 340 leaves room for
        // settling. 300 is the height of the cap's own centre, and the ball gets below that only
        // by leaving the top. A negative turn is clockwise, which moves the top to the right.
        if (turn == 0.0f) {
            EXPECT_NEAR(At(ball).x, 500.0f, 0.01f) << "balanced on the top";
            EXPECT_GT(At(ball).y, 340.0f);
        } else {
            EXPECT_LT(At(ball).y, 300.0f) << "shed";
            EXPECT_GT(At(ball).x, 500.0f) << "to the side the top turns to";
        }
        eng->Destroy(cap);
        eng->Destroy(ball);
        Steps(1);
    }
}

TEST_F(PhysicsBodiesTest, ChildCollidersRideTheParentBody) {
    // A parent body with a circle on a child offset 100 to the right: the pair falls as one and
    // the child's circle lands on a ledge that only it can reach.
    GameObject& ledge = Block("ledge", {700, 300}, {100, 40});
    (void)ledge;
    GameObject& parent = eng->CreateObject("parent");
    parent.GetTransform().SetPosition({500, 500, 0});
    // Fixed rotation keeps the child level with its parent, so both are expected at the same
    // height: the ledge's top at 320 plus the radius of 30.
    parent.AddComponent<engine::Rigidbody2D>()->SetFixedRotation(true);
    GameObject& child = eng->CreateObject("child");
    child.GetTransform().SetParent(&parent);
    // Puts the circle at x = 500 + 200 = 700, over the middle of a ledge that spans 650 to 750.
    // The parent has no collider, so nothing else can stop the fall.
    child.GetTransform().SetLocalPosition({200, 0, 0});
    child.AddComponent<engine::CircleCollider2D>()->SetRadius(30);
    Steps(60);
    // The child has no Rigidbody2D of its own, so its circle has to find the one on the parent.
    EXPECT_EQ(Shape(child).AttachedRigidbody(), &Body(parent));
    EXPECT_NEAR(child.GetTransform().Position().y, 350.0f, 3.0f);
    EXPECT_NEAR(At(parent).y, 350.0f, 3.0f);
    EXPECT_NEAR(child.GetTransform().Position().x, 700.0f, 0.5f);
}

TEST_F(PhysicsBodiesTest, ShapesOfEveryKindCollide) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
        float restY;  // where a ball of radius 20 dropped at x = 500 comes to rest
    };
    const std::vector<Case> cases = {
        {"box",
         [](GameObject& o) {
             // The top face is 20 above the ground object's 280, so a ball of radius 20 rests at
             // 300 + 20 = 320.
             o.AddComponent<engine::BoxCollider2D>()->SetSize({400, 40});
         },
         320},
        {"convex polygon",
         [](GameObject& o) {
             o.AddComponent<engine::PolygonCollider2D>()->SetPoints(
                 {{-200, -20}, {200, -20}, {200, 20}, {-200, 20}});
         },
         320},
        {"concave polygon (a U)",
         [](GameObject& o) {
             // The ball drops between the arms onto the inner floor, at 280 + 20 = 300, and rests
             // at 320. If the notch were filled in, as by a convex hull, it would stop on the
             // arms' level instead, at 380 + 20 = 400.
             o.AddComponent<engine::PolygonCollider2D>()->SetPoints({{-200, -20},
                                                                     {200, -20},
                                                                     {200, 100},
                                                                     {150, 100},
                                                                     {150, 20},
                                                                     {-150, 20},
                                                                     {-150, 100},
                                                                     {-200, 100}});
         },
         320},
        {"edge",
         [](GameObject& o) {
             // An edge has no thickness, so the ball rests one radius above the line itself: 280 +
             // 20 = 300.
             o.AddComponent<engine::EdgeCollider2D>()->SetPoints({{-200, 0}, {200, 0}});
         },
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& ground = eng->CreateObject("ground");
        ground.GetTransform().SetPosition({500, 280, 0});
        c.add(ground);
        GameObject& ball = Ball("ball", {500, 450}, 20);
        Steps(60);
        EXPECT_NEAR(At(ball).y, c.restY, 3.0f);
        eng->Destroy(ball);
        eng->Destroy(ground);
        Frames(1, 0.0);
    }
}

TEST_F(PhysicsBodiesTest, BadContentIsReportedAndFallsBack) {
    engine::LogCapture log;
    GameObject& o = eng->CreateObject("crate");
    auto rb = std::make_unique<engine::Rigidbody2D>();
    // Stands in for loaded content: Reflect hands over fields by reference, and this visitor
    // overwrites the one named bodyType. The empty overloads leave the other kinds of field as
    // they are.
    struct SetType : engine::Fields {
        void Field(std::string_view n, std::string& v) override {
            if (n == "bodyType") {
                v = "Floaty";
            }
        }
        void Field(std::string_view, int&) override {}
        void Field(std::string_view, float&) override {}
        void Field(std::string_view, bool&) override {}
        void Field(std::string_view, Vec2&) override {}
        void Field(std::string_view, engine::Vec3&) override {}
        void Field(std::string_view, engine::Color&) override {}
        void Field(std::string_view, engine::Ref<GameObject>&) override {}
        void Field(std::string_view, engine::TemplateRef&) override {}
        void Field(std::string_view, engine::ComponentRefSlot) override {}
        void Field(std::string_view, engine::ListSlot) override {}
        void Field(std::string_view, engine::Event&) override {}
    } setter;
    rb->Reflect(setter);
    // rb is empty after the move, so the checks go through the returned pointer. The capture is
    // already running at this point, so a warning given while the component is added is caught.
    auto* body = static_cast<engine::Rigidbody2D*>(o.AddComponent(std::move(rb)));
    EXPECT_EQ(body->GetBodyType(), engine::Rigidbody2D::BodyType::Dynamic);
    EXPECT_TRUE(
        log.Contains("Rigidbody2D on \"crate\": bodyType \"Floaty\" is not one of "
                     "\"Dynamic\", \"Kinematic\", \"Static\"; using \"Dynamic\""));
    auto* poly = o.AddComponent<engine::PolygonCollider2D>();
    poly->SetTypeName("PolygonCollider2D");
    // Two points enclose no area. The component stays on its object but must not enter the world.
    poly->SetPoints({{0, 0}, {100, 0}});
    Steps(1);
    EXPECT_TRUE(
        log.Contains("PolygonCollider2D on \"crate\": needs at least 3 points; it has no shape"));
    EXPECT_FALSE(poly->InWorld());
}

TEST_F(PhysicsBodiesTest, Resting_BodiesFollowEveryWayTheyAreWoken) {
    // Only bodies that may be awake are written back after a step; whatever wakes a resting
    // body (Box2D itself or a call of ours), its object must follow it from that step on.
    struct Case {
        const char* name;
        std::function<void(GameObject& floor, GameObject& ball, GameObject& row)> wake;
    };
    const std::vector<Case> cases = {
        {"its floor switched off",
         [](GameObject& floor, GameObject&, GameObject&) { Shape(floor).SetEnabled(false); }},
        {"its floor destroyed",
         [this](GameObject& floor, GameObject&, GameObject&) { eng->Destroy(floor); }},
        {"the game moves it",
         [](GameObject&, GameObject& ball, GameObject&) {
             ball.GetTransform().SetPosition({300, 900, 0});
         }},
        {"a velocity",
         [](GameObject&, GameObject& ball, GameObject&) {
             Body(ball).SetVelocity({0, 500});
         }},
        {"a ball landing on it",
         [this](GameObject&, GameObject&, GameObject&) {
             Ball("falling", {300, 700}, 30);
         }},
        {"a kick at the other end of a row it touches",
         [](GameObject&, GameObject&, GameObject& row) {
             // The last ball of the row stands at 300 + 4 * 60 = 540, so an impulse to the left
             // travels through the others towards the ball under test.
             Body(row).AddImpulse({-3000, 0});
         }},
        {"switched out of the world and back",
         [](GameObject&, GameObject& ball, GameObject&) {
             Body(ball).SetSimulated(false);
             // The move is made while the body is out of the world, so the new place has to be
             // picked up when it returns.
             ball.GetTransform().SetPosition({300, 800, 0});
             Body(ball).SetSimulated(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& floor = Block("floor", {500, 300}, {800, 40});
        // Starts 1 above its resting height of 320 + 30 = 350, so it settles almost at once.
        GameObject& ball = Ball("ball", {300, 351}, 30);
        // A row of touching balls ending at ball: the kick reaches ball only through them.
        GameObject* row = nullptr;
        for (int i = 1; i <= 4; ++i) {
            // A spacing of 60 is two radii, so neighbours touch. After the loop row points at the
            // ball made last, the one farthest from ball.
            row = &Ball("row", {300.0f + 60.0f * static_cast<float>(i), 351}, 30);
        }
        Steps(150);
        // Box2D puts a body to sleep only after it has been still for a while, and 150 steps give
        // it 3 s. If the ball were awake here, the case would not test waking at all.
        ASSERT_FALSE(Body(ball).IsAwake()) << "the ball should rest asleep first";
        const engine::Vec2 rested = At(ball);
        c.wake(floor, ball, *row);
        bool moved = false;
        for (int i = 0; i < 40; ++i) {
            Steps(1);
            // The list is read anew at each step, so a ball added by wake is checked too. The
            // comparison is exact because the object's position should be the body's own, and a
            // single missed write-back leaves it one step behind.
            for (const auto& o : eng->Objects()) {
                if (auto* rb = o->GetComponent<engine::Rigidbody2D>(); rb != nullptr) {
                    ASSERT_EQ(At(*o).x, rb->Position().x) << o->name << " step " << i;
                    ASSERT_EQ(At(*o).y, rb->Position().y) << o->name << " step " << i;
                }
            }
            // Without this a case could pass with nothing happening: if the ball never moved, the
            // equalities above would hold even with no write-back.
            moved = moved || !(At(ball) == rested);
        }
        EXPECT_TRUE(moved) << "the ball should have been woken and moved";
        // The loop relies on Destroy leaving the list itself unchanged while it is being walked;
        // the step after it gives the destroys their frame.
        for (const auto& o : eng->Objects()) {
            eng->Destroy(*o);
        }
        Steps(1);
    }
}

// Positions of every ball after a number of frames, as raw bits.
std::vector<float> RunPile(int balls, int frames) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = enginetest::TempDir("determinism");
    engine::Engine eng(config);
    const auto pile = physicsfixture::BuildEnginePile(eng, balls);
    for (int i = 0; i < frames; ++i) {
        eng.Frame(1.0 / 60.0);
    }
    // Holds x, y and rotation for each ball in the order they were built, so 120 balls give 360
    // floats and two runs can be compared index by index.
    std::vector<float> out;
    for (GameObject* b : pile.balls) {
        const engine::Vec3 p = b->GetTransform().Position();
        out.push_back(p.x);
        out.push_back(p.y);
        out.push_back(b->GetTransform().Rotation());
    }
    std::filesystem::remove_all(config.prefDir);
    return out;
}

// Both runs share one process but each has its own engine, so state left behind by the first run
// would also show as a difference.
TEST(PhysicsDeterminismTest, SameWorldTwiceGivesTheSameBits) {
    const auto first = RunPile(120, 150);
    const auto second = RunPile(120, 150);
    // The sizes have to match first, because memcmp reads as many bytes from second as first
    // holds.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(PhysicsPileTest, EnginePileStepsExactlyLikeRawBox2DAwakeAndAsleep) {
    // The benchmark compares these two worlds; they must be the same world, also while bodies
    // fall asleep and when a kick wakes part of a resting pile again (the engine must still
    // write back every body Box2D moves).
    engine::Log::SetStderr(false);
    const int balls = 80;
    for (const auto sleep : {physicsfixture::Sleep::Never, physicsfixture::Sleep::Allowed}) {
        SCOPED_TRACE(sleep == physicsfixture::Sleep::Never ? "never asleep" : "sleeping allowed");
        engine::EngineConfig config;
        config.prefDir = enginetest::TempDir("pile");
        engine::Engine eng(config);
        const auto pile = physicsfixture::BuildEnginePile(eng, balls, sleep);
        auto raw = physicsfixture::BuildRawPile(balls, sleep);
        const auto rawBalls = physicsfixture::RawBalls(*raw);
        ASSERT_EQ(rawBalls.size(), pile.balls.size());
        // Pairs each engine frame with one raw step. A frame exactly one fixed step long should
        // run one physics step; if it ran none or two, the worlds would be compared at different
        // moments.
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                eng.Frame(engine::Time::kFixedStep);
                physicsfixture::StepRaw(*raw);
            }
        };
        // An ASSERT in a lambda leaves only the lambda, so a mismatch ends this comparison while
        // the later steps and comparisons still run.
        auto expectSame = [&](const char* when) {
            SCOPED_TRACE(when);
            // The engine's count has to match Box2D's own: a body the engine took for asleep while
            // Box2D moved it would not be written back.
            EXPECT_EQ(eng.GetPhysics().AwakeBodyCount(), physicsfixture::AwakeBodies(*raw));
            for (size_t i = 0; i < rawBalls.size(); ++i) {
                const b2Vec2 p = rawBalls[i]->GetPosition();
                const engine::Vec3 q = pile.balls[i]->GetTransform().Position();
                // There is no tolerance: the expected value is Box2D's float put through a single
                // conversion, so any difference in the simulation itself shows.
                ASSERT_EQ(q.x, p.x * engine::kPixelsPerMetre) << "ball " << i;
                ASSERT_EQ(q.y, p.y * engine::kPixelsPerMetre) << "ball " << i;
                ASSERT_EQ(pile.balls[i]->GetTransform().Rotation(),
                          rawBalls[i]->GetAngle() * (180.0f / b2_pi))
                    << "ball " << i;
            }
        };
        step(100);
        EXPECT_EQ(eng.GetPhysics().BodyCount(), raw->GetBodyCount());
        // More touching contacts than balls shows that the balls really are piled up and not lying
        // apart.
        EXPECT_GT(eng.GetPhysics().TouchingContactCount(), balls);
        expectSame("settling");
        step(400);
        expectSame("at rest");
        if (sleep == physicsfixture::Sleep::Allowed) {
            EXPECT_EQ(physicsfixture::AwakeBodies(*raw), 0) << "the pile should be asleep";
        }
        // A kick to the top ball: it wakes only itself, the rest through its contacts.
        const size_t top = rawBalls.size() - 1;
        // Each world gets the kick in its own units, -400 and -4, a factor of 100. Both go to the
        // last ball built, and the raw call's true wakes the body, as the engine's call has to do
        // as well.
        pile.balls[top]->GetComponent<engine::Rigidbody2D>()->AddImpulse({-400.0f, 0.0f});
        rawBalls[top]->ApplyLinearImpulseToCenter({-4.0f, 0.0f}, true);
        // Compared after a single step and again after 60 more, to catch both the first waking and
        // its spread through the pile.
        step(1);
        expectSame("kicked");
        step(60);
        expectSame("after the kick");
        std::filesystem::remove_all(config.prefDir);
    }
}

}  // namespace
