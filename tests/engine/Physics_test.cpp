// Contact and trigger events: who gets which call, when, and safety inside the calls.
#include "PhysicsTestKit.h"

using engine::GameObject;
using engine::Vec2;
using enginetest::PhysicsTest;

namespace {

class PhysicsEventsTest : public PhysicsTest {};

TEST_F(PhysicsEventsTest, TriggerEntersThenStaysEveryLaterStepThenExits) {
    // A ball falls through a thin static trigger: both sides hear enter, stays, one exit.
    GameObject& zone = Block("zone", {500, 500}, {400, 100}, true);
    GameObject& ball = Ball("ball", {500, 620}, 20);
    Probe(zone);
    Probe(ball);
    std::vector<int> stepsWith;  // journal size after each step
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        stepsWith.push_back(static_cast<int>(journal.size()));
    }
    const auto enters = Only("Enter");
    const auto exits = Only("Exit");
    EXPECT_EQ(enters, (std::vector<std::string>{"zone.Enter(ball)", "ball.Enter(zone)"}));
    EXPECT_EQ(exits, (std::vector<std::string>{"zone.Exit(ball)", "ball.Exit(zone)"}));
    // Stays come in pairs, strictly between the enter and the exit, never in the enter's step.
    const auto enterAt = std::find(journal.begin(), journal.end(), "zone.Enter(ball)");
    const auto exitAt = std::find(journal.begin(), journal.end(), "zone.Exit(ball)");
    const auto stays = Only("Stay");
    ASSERT_GE(stays.size(), 4u);
    EXPECT_EQ(stays.size() % 2, 0u);
    EXPECT_EQ(*(enterAt + 2), "zone.Stay(ball)");
    EXPECT_EQ(*(exitAt - 1), "ball.Stay(zone)");
    EXPECT_EQ(std::count(enterAt, exitAt, std::string("zone.Stay(ball)")),
              static_cast<long>(stays.size() / 2));
    // One enter step, then a stay per step: the step of the enter holds no stay.
    for (size_t s = 0; s < stepsWith.size(); ++s) {
        const size_t before = s == 0 ? 0 : static_cast<size_t>(stepsWith[s - 1]);
        const bool entered =
            std::find(journal.begin() + static_cast<long>(before), journal.begin() + stepsWith[s],
                      "zone.Enter(ball)") != journal.begin() + stepsWith[s];
        if (entered) {
            EXPECT_EQ(std::count(journal.begin() + static_cast<long>(before),
                                 journal.begin() + stepsWith[s], std::string("zone.Stay(ball)")),
                      0);
        }
    }
}

TEST_F(PhysicsEventsTest, TriggerExitsWhenTheOtherColliderGoesAway) {
    struct Case {
        const char* name;
        std::function<void(engine::Engine&, GameObject&)> act;
        int stepsUntilExit;  // steps after the act before the exit is seen (0: same frame)
    };
    const std::vector<Case> cases = {
        {"collider switched off", [](auto&, GameObject& o) { Shape(o).SetEnabled(false); }, 1},
        {"object deactivated", [](auto&, GameObject& o) { o.SetActive(false); }, 1},
        {"body not simulated", [](auto&, GameObject& o) { Body(o).SetSimulated(false); }, 1},
        {"collider removed", [](auto&, GameObject& o) { o.RemoveComponent(Shape(o)); }, 0},
        {"object destroyed", [](auto& e, GameObject& o) { e.Destroy(o); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        GameObject& zone = Block("zone", {500, 500}, {400, 400}, true);
        GameObject& ball = Ball("ball", {500, 500}, 20);
        const engine::Ref<GameObject> ballRef(ball);
        Body(ball).SetGravityScale(0.0f);
        Probe(zone);
        Steps(3);
        ASSERT_EQ(Only("Enter"), std::vector<std::string>{"zone.Enter(ball)"});
        ASSERT_FALSE(Only("Stay").empty());
        journal.clear();
        c.act(*eng, ball);
        // The exit names the leaving ball: it is still readable when the call comes.
        Frames(1, 0.0);  // a frame without a step: removals and destroys finish here
        if (c.stepsUntilExit > 0) {
            EXPECT_TRUE(journal.empty());
            Steps(c.stepsUntilExit);
        }
        EXPECT_EQ(journal, std::vector<std::string>{"zone.Exit(ball)"});
        Steps(3);
        EXPECT_EQ(journal, std::vector<std::string>{"zone.Exit(ball)"}) << "no stays after exit";
        eng->Destroy(zone);
        if (ballRef) {
            eng->Destroy(*ballRef);
        }
        Frames(1, 0.0);
    }
}

TEST_F(PhysicsEventsTest, ContactReachesBothSidesSeenFromEachSide) {
    GameObject& floor = Block("floor", {500, 100}, {800, 100});
    GameObject& ball = Ball("ball", {500, 200}, 30);
    Body(ball).SetVelocity({0, -300});
    auto& floorProbe = Probe(floor);
    auto& ballProbe = Probe(ball);
    Steps(30);
    ASSERT_EQ(ballProbe.contacts.size(), 1u);
    ASSERT_EQ(floorProbe.contacts.size(), 1u);
    const engine::Contact& b = ballProbe.contacts[0];
    const engine::Contact& f = floorProbe.contacts[0];
    EXPECT_EQ(b.collider.Get(), &Shape(ball));
    EXPECT_EQ(b.otherCollider.Get(), &Shape(floor));
    EXPECT_EQ(b.otherObject.Get(), &floor);
    EXPECT_EQ(f.collider.Get(), &Shape(floor));
    EXPECT_EQ(f.otherCollider.Get(), &Shape(ball));
    EXPECT_EQ(f.otherObject.Get(), &ball);
    ASSERT_EQ(b.pointCount, 1);
    ASSERT_EQ(f.pointCount, 1);
    EXPECT_NEAR(b.points[0].x, 500.0f, 0.5f);
    EXPECT_NEAR(b.points[0].y, 150.0f, 3.0f);  // the floor's top, within Box2D's skin
    EXPECT_EQ(b.points[0], f.points[0]);
    EXPECT_NEAR(b.normal.y, -1.0f, 1e-4f);  // from the ball towards the floor
    EXPECT_NEAR(f.normal.y, 1.0f, 1e-4f);
    EXPECT_GT(b.relativeVelocity.y, 100.0f);  // the floor rushes up, seen from the ball
    EXPECT_LT(f.relativeVelocity.y, -100.0f);
}

TEST_F(PhysicsEventsTest, ContactsOfAStepReachBothSidesThoughACallbackSwitchesOneOff) {
    // Three touching balls, all beginning in one step. Each switches off the other side's
    // collider, as a merge does. Every pair the step reported still reaches both sides, in pair
    // order; the next step reports nothing more.
    GameObject& a = Ball("a", {500, 500}, 30);
    GameObject& b = Ball("b", {540, 500}, 30);
    GameObject& c = Ball("c", {520, 530}, 30);
    for (GameObject* o : {&a, &b, &c}) {
        Body(*o).SetGravityScale(0.0f);
        Probe(*o).onContact = [](const engine::Contact& contact) {
            contact.otherCollider->SetEnabled(false);
        };
    }
    Steps(3);
    EXPECT_EQ(Only("Contact"),
              (std::vector<std::string>{"a.Contact(b)", "b.Contact(a)", "a.Contact(c)",
                                        "c.Contact(a)", "b.Contact(c)", "c.Contact(b)"}));
}

TEST_F(PhysicsEventsTest, CallbacksMayDestroyCreateAndAddSafely) {
    // The floor is hit by two balls in one step; the first contact destroys the second ball,
    // creates a new ball and adds a probe to the floor. Nothing dangles, and the new probe
    // starts before its first call.
    GameObject& floor = Block("floor", {500, 100}, {800, 100});
    GameObject& left = Ball("left", {300, 180}, 30);
    GameObject& right = Ball("right", {700, 180}, 30);
    const engine::Ref<GameObject> rightRef(right);
    auto& floorProbe = Probe(floor);
    Probe(right);
    bool acted = false;
    floorProbe.onContact = [&](const engine::Contact& c) {
        if (acted) {
            return;
        }
        acted = true;
        eng->Destroy(c.otherObject.Get() == &left ? right : left);
        GameObject& fresh = Ball("fresh", {500, 300}, 30);
        Probe(fresh);
        Probe(floor);  // a second probe on the floor itself, mid-delivery
    };
    Body(left).SetVelocity({0, -100});
    Body(right).SetVelocity({0, -100});
    Steps(40);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(rightRef);
    // The added floor probe and the fresh ball start before any physics call reaches them.
    auto firstOf = [&](const std::string& prefix) {
        return std::find_if(journal.begin(), journal.end(),
                            [&](const std::string& j) { return j.rfind(prefix, 0) == 0; });
    };
    const auto freshStart = std::find(journal.begin(), journal.end(), "fresh.Start");
    ASSERT_NE(freshStart, journal.end());
    EXPECT_LT(freshStart, firstOf("fresh.Contact"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("floor.Start")), 2);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "floor.Contact(fresh)"), journal.end());
}

TEST_F(PhysicsEventsTest, ComponentsThatAreOffOrNotStartedHearNothing) {
    GameObject& floor = Block("floor", {500, 100}, {800, 100});
    GameObject& ball = Ball("ball", {500, 200}, 30);
    Probe(floor).SetEnabled(false);
    Probe(ball);
    Steps(30);
    EXPECT_EQ(Only("Contact"), std::vector<std::string>{"ball.Contact(floor)"});
}

// Regression: a ball an OnStart made (a saved game put back) touching another started only
// after the step that found them touching, so its one contact went to nobody.
TEST_F(PhysicsEventsTest, AnObjectMadeInAStartStartsBeforeTheStepThatFindsItTouching) {
    class Maker final : public engine::Component {
    public:
        explicit Maker(std::function<void()> make) : make_(std::move(make)) {}
        void OnStart() override { make_(); }

    private:
        std::function<void()> make_;
    };
    GameObject& floor = Block("floor", {500, 100}, {800, 100});
    Probe(floor);
    eng->CreateObject("maker").AddComponent<Maker>([&] {
        Probe(Ball("put back", {500, 179}, 30));  // already touching the floor
    });
    Steps(2);
    EXPECT_EQ(Only("Contact"),
              (std::vector<std::string>{"floor.Contact(put back)", "put back.Contact(floor)"}));
}

TEST_F(PhysicsEventsTest, FirstEntriesTriggerHearsEachColliderComeInOnceAndHoldsNothing) {
    // Two balls fall through a tall first-entries volume beside an ordinary trigger of the
    // same shape; the first ball is thrown back up through it once more.
    GameObject& volume = Block("volume", {500, 500}, {400, 600}, true);
    Shape(volume).SetFirstEntriesOnly(true);
    GameObject& plain = Block("plain", {500, 500}, {400, 600}, true);
    Block("floor", {500, 300}, {800, 40});
    GameObject& a = Ball("a", {450, 880}, 20);
    GameObject& b = Ball("b", {550, 880}, 20);
    Probe(volume);
    Probe(plain);
    const int baseline = [&] {
        Steps(1);
        return Phys().TouchingContactCount();
    }();
    Steps(60);  // both are inside both volumes, and have landed
    EXPECT_EQ(Only("Enter"), (std::vector<std::string>{"volume.Enter(a)", "volume.Enter(b)",
                                                       "plain.Enter(a)", "plain.Enter(b)"}));
    EXPECT_TRUE(Shape(volume).HasEntered(Shape(a).ColliderId()));
    // Touching now: each ball with the floor and with the plain trigger; none with the volume.
    EXPECT_EQ(Phys().TouchingContactCount(), baseline + 4);
    for (const std::string& line : Only("Stay")) {
        EXPECT_EQ(line.rfind("plain.", 0), 0u) << line;
    }
    Body(a).SetVelocity({0, 1400});  // out of the top and back in
    Steps(200);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("plain.Exit(a)")), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("plain.Enter(a)")), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("volume.Enter(a)")), 1);
    EXPECT_TRUE(Only("Exit") == std::vector<std::string>{"plain.Exit(a)"});
    // A collider that goes is forgotten, and one that is new enters.
    const std::uint64_t bId = Shape(b).ColliderId();
    eng->Destroy(b);
    Ball("c", {500, 880}, 20);
    Steps(60);
    EXPECT_FALSE(Shape(volume).HasEntered(bId));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("volume.Enter(c)")), 1);
}

TEST_F(PhysicsEventsTest, StaysReachAHandlerAddedAfterItsObjectProvedSilent) {
    // Stays go only to components that handle them; the object's silent components prove it
    // in the first step, and a handler added later must still be found.
    struct Silent : engine::Component {};
    GameObject& zone = Block("zone", {500, 500}, {400, 400}, true);
    zone.AddComponent<Silent>();
    GameObject& ball = Ball("ball", {500, 500}, 20);
    Body(ball).SetGravityScale(0.0f);
    Steps(5);
    EXPECT_TRUE(Only("Stay").empty());
    Probe(zone);
    Steps(3);
    EXPECT_EQ(Only("Stay"),
              (std::vector<std::string>{"zone.Stay(ball)", "zone.Stay(ball)", "zone.Stay(ball)"}));
}

}  // namespace
