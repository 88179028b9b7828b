// Ray casts, circle casts and overlaps: layer masks, triggers, ordering, zero-distance casts.
#include "PhysicsTestKit.h"

using engine::GameObject;
using engine::RaycastHit2D;
using engine::Vec2;
using enginetest::PhysicsTest;

namespace {

// Upper covers y 450 to 550, zone 390 to 410 and lower 250 to 350, so a ray down x = 500 meets
// them in that order with gaps between. None has a Rigidbody2D and no test here calls Steps, so
// every answer comes from the scene as it was built.
class PhysicsQueriesTest : public PhysicsTest {
protected:
    // Two static circles stacked on the line x = 500: "upper" on layer 3, "lower" on layer 5,
    // and a trigger box on layer 7 between them.
    void SetUp() override {
        // The order of creation matters: the overlap cases below expect upper, lower, zone, which
        // is neither top to bottom nor nearest first.
        Ball("upper", {500, 500}, 50, false).SetLayer(3);
        Ball("lower", {500, 300}, 50, false).SetLayer(5);
        Block("zone", {500, 400}, {100, 20}, true).SetLayer(7);
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit2D>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) {
            out.push_back(h.collider->GetGameObject().name);
        }
        return out;
    }
    // Clears one bit per listed layer from the full mask: Without({3, 7}) clears 0x08 and 0x80. A
    // layer must lie in 0 to 31 for the shift to be defined; naming one twice changes nothing.
    static constexpr std::uint32_t Without(std::initializer_list<int> layers) {
        std::uint32_t mask = engine::kAllLayers;
        for (int l : layers) {
            mask &= ~(1u << l);
        }
        return mask;
    }
};

TEST_F(PhysicsQueriesTest, RaycastSkipsMaskedLayersAndReportsTheFirstHit) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        const char* expected;  // nullptr: no hit
        float y;
    };
    // Each y is the top edge of the expected shape: 500 + 50 = 550, 400 + 10 = 410, 300 + 50 =
    // 350. The last row's y is not read.
    const std::vector<Case> cases = {
        {"all layers", engine::kAllLayers, "upper", 550},
        {"upper masked out", Without({3}), "zone", 410},
        {"upper and trigger masked out", Without({3, 7}), "lower", 350},
        {"everything masked out", Without({3, 5, 7}), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = Phys().Raycast({500, 1000}, {0, -1}, 1000, c.mask);
        // Leaves before the hit is dereferenced, and before a null name could be compared with a
        // string.
        if (c.expected == nullptr) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider->GetGameObject().name, c.expected);
        EXPECT_NEAR(hit->point.y, c.y, 1.5f);
        EXPECT_NEAR(hit->distance, 1000 - c.y, 1.5f);
        EXPECT_NEAR(hit->fraction, (1000 - c.y) / 1000, 0.002f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    }
    std::vector<RaycastHit2D> all;
    // The direction need not have unit length: {0, -3} still finds all three, nearest first.
    EXPECT_EQ(Phys().RaycastAll({500, 1000}, {0, -3}, 1000, engine::kAllLayers, all), 3);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"upper", "zone", "lower"}));
    // Without a direction a ray hits nothing, unlike the circle cast below, which turns into an
    // overlap test.
    EXPECT_FALSE(Phys().Raycast({500, 1000}, {0, 0}, 1000).has_value());
    // Upper's top is 450 units away, and a ray of 400 ends at y = 600.
    EXPECT_FALSE(Phys().Raycast({500, 1000}, {0, -1}, 400).has_value()) << "too short";
}

TEST_F(PhysicsQueriesTest, TriggersAreHitOnlyWhileQueriesHitTriggers) {
    Phys().SetQueriesHitTriggers(false);
    // Starts in the gap between upper (bottom 450) and zone (top 410), so the trigger setting
    // alone decides whether zone or lower comes first.
    const auto hit = Phys().Raycast({500, 420}, {0, -1}, 1000);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->GetGameObject().name, "lower");
    EXPECT_EQ(Phys().OverlapPoint({500, 400}), nullptr);
    Phys().SetQueriesHitTriggers(true);
    EXPECT_EQ(Phys().Raycast({500, 420}, {0, -1}, 1000)->collider->GetGameObject().name, "zone");
    EXPECT_EQ(Phys().OverlapPoint({500, 400})->GetGameObject().name, "zone");
}

TEST_F(PhysicsQueriesTest, ZeroDistanceCircleCastIsAnOverlapTest) {
    struct Case {
        const char* name;
        Vec2 centre;
        float radius;
        Vec2 direction;
        float distance;
        std::uint32_t mask;
        std::vector<std::string> expected;
    };
    // The rim case overlaps because the centres are 70 apart and the radii add up to 25 + 50 = 75.
    // In the covering cases the centres of upper and lower are 100 away, well inside the radius of
    // 160.
    const std::vector<Case> cases = {
        {"inside upper", {500, 500}, 10, {0, 0}, 0, engine::kAllLayers, {"upper"}},
        {"touching upper's rim", {500, 570}, 25, {0, 0}, 0, engine::kAllLayers, {"upper"}},
        {"clear of everything", {800, 500}, 100, {0, 0}, 0, engine::kAllLayers, {}},
        {"zero direction, some distance",
         {500, 500},
         10,
         {0, 0},
         300,
         engine::kAllLayers,
         {"upper"}},
        {"zero distance, some direction",
         {500, 500},
         10,
         {0, -1},
         0,
         engine::kAllLayers,
         {"upper"}},
        {"covering all three, by id",
         {500, 400},
         160,
         {0, 0},
         0,
         engine::kAllLayers,
         {"upper", "lower", "zone"}},
        {"covering all three, masks", {500, 400}, 160, {0, 0}, 0, Without({3, 7}), {"lower"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = Phys().CircleCast(c.centre, c.radius, c.direction, c.distance, c.mask);
        EXPECT_EQ(Names(hits), c.expected);
        for (const auto& h : hits) {
            // Exact comparison is intended: it also rejects a NaN, which dividing zero distance by
            // zero length would give.
            EXPECT_EQ(h.distance, 0.0f);
            EXPECT_EQ(h.fraction, 0.0f);
        }
    }
    std::vector<engine::Collider2D*> found;
    EXPECT_EQ(Phys().OverlapCircleAll({500, 400}, 160, Without({7}), found), 2);
    // Lower and zone both overlap once upper is masked out; the single-result query is expected to
    // give lower, the earlier made, although zone lies at the circle's centre.
    EXPECT_EQ(Phys().OverlapCircle({500, 400}, 160, Without({3})), &Shape(*eng->Find("lower")));
}

TEST_F(PhysicsQueriesTest, SweptCircleCastHitsInDistanceOrder) {
    // Zone is masked out because the sweep would otherwise meet it between the two balls.
    const auto hits = Phys().CircleCast({500, 1000}, 20, {0, -1}, 1000, Without({7}));
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"upper", "lower"}));
    // The circle's rim meets upper's top after 1000 - 550 - 20 = 430 units.
    EXPECT_NEAR(hits[0].distance, 430.0f, 3.0f);
    // The fraction is the distance over the cast length: 430 / 1000.
    EXPECT_NEAR(hits[0].fraction, 0.43f, 0.003f);
    EXPECT_NEAR(hits[0].point.x, 500.0f, 0.5f);
    EXPECT_NEAR(hits[0].point.y, 550.0f, 3.0f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-3f);
    // Starting inside lower counts as a hit at distance 0.
    const auto fromInside = Phys().CircleCast({500, 300}, 20, {0, 1}, 100, Without({7}));
    // Upper stays out of reach: the circle's top ends at 300 + 100 + 20 = 420, below upper's
    // bottom at 450.
    ASSERT_EQ(Names(fromInside), std::vector<std::string>{"lower"});
    EXPECT_EQ(fromInside[0].distance, 0.0f);
}

// No frame runs between the changes and the queries, so creating, moving and disabling must each
// show in the very next call.
TEST_F(PhysicsQueriesTest, QueriesSeeCollidersMadeOrMovedThisFrame) {
    GameObject& late = Ball("late", {800, 800}, 40, false);
    EXPECT_EQ(Phys().OverlapPoint({800, 800}), &Shape(late));
    late.GetTransform().SetPosition({200, 800, 0});
    EXPECT_EQ(Phys().OverlapPoint({800, 800}), nullptr);
    EXPECT_EQ(Phys().OverlapPoint({200, 800}), &Shape(late));
    Shape(late).SetEnabled(false);
    EXPECT_EQ(Phys().OverlapPoint({200, 800}), nullptr);
}

}  // namespace
