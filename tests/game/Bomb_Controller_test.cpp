// The bomb in play: the blast (at most four foods in its life, each scoring its value, no
// charge), the fixed-tier family scored by tier, and the explosion on layers 6 and 9.
#include <algorithm>
#include <cmath>

#include "AbilityFixture.h"
#include "engine/audio/Audio.h"
#include "game/drop/FixedTierController.h"
#include "game/drop/Food1Controller.h"

using gametest::AbilityTest;
using gametest::kFloorTop;
using gametest::kMidX;

namespace {

class BombTest : public AbilityTest {
protected:
    // An armed bomb held still at (x, y), as the container top leaves it.
    grubtide::Bomb_Controller* ArmedBomb(float x, float y) {
        engine::GameObject* b = Held("Bomb", x, y);
        auto* c = b->GetComponent<grubtide::Bomb_Controller>();
        c->canDetect = true;
        return c;
    }
    // Foods of different tiers (so none merge) in a ring around (x, y), all within the blast.
    std::vector<engine::Ref<engine::GameObject>> Ring(float x, float y, int n) {
        std::vector<engine::Ref<engine::GameObject>> out;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2832f * static_cast<float>(i) / static_cast<float>(n);
            out.emplace_back(Spawn("Food " + std::to_string(i % 4 + 1), x + 110 * std::cos(a),
                                   y + 110 * std::sin(a)));
        }
        return out;
    }
};

TEST_F(BombTest, TheBlastTakesAtMostFourFoodsScoringEachButRaisingNoCharge) {
    auto foods = Ring(kMidX, 900, 8);
    std::vector<int> values;
    for (auto& f : foods) {
        values.push_back(f->GetComponent<grubtide::Food1Controller>()->ScoreValue());
    }
    Frames(1);  // the foods start, and find their score counter
    ArmedBomb(kMidX, 900);
    engine::LogCapture log;
    Frames(1);  // blasted foods are gone at the end of the frame
    int blasted = 0;
    int points = 0;
    for (size_t i = 0; i < foods.size(); ++i) {
        if (!foods[i]) {
            ++blasted;
            points += values[i];
        }
    }
    EXPECT_EQ(blasted, 4);
    EXPECT_EQ(score->score, points);
    EXPECT_EQ(CountNamed("Poof(Clone)"), 4);
    EXPECT_GT(points, 0);
    EXPECT_TRUE(log.Contains("Food Count: 0"));
    // Later frames find the rest but take none of them; only the log's count goes on.
    Frames(3);
    int left = 0;
    for (auto& f : foods) {
        left += f ? 1 : 0;
    }
    EXPECT_EQ(left, 4);
    EXPECT_EQ(score->score, points);
    EXPECT_TRUE(log.Contains("Food Count: 5"));
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 0.0f);
    EXPECT_FLOAT_EQ(random->currentRandomScore, 0.0f);
    EXPECT_FLOAT_EQ(special->currentUpgradeScore, 0.0f);
}

TEST_F(BombTest, AFixedTierFoodScoresTenTimesItsTier) {
    engine::GameObject& f = eng->CreateObject("Fixed 4");
    f.tag = "Food4";
    f.SetLayer(eng->NameToLayer("Food"));
    f.GetTransform().SetPosition({kMidX, 900, 0});
    f.AddComponent<engine::Rigidbody2D>();
    f.AddComponent<engine::CircleCollider2D>()->SetRadius(40);
    f.AddComponent<grubtide::FixedTierController>(4);
    engine::Ref<engine::GameObject> fixed(f);
    Frames(1);
    ArmedBomb(kMidX + 60, 900);
    Frames(2);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(score->score, 40);
}

TEST_F(BombTest, AnUnarmedBombBlastsNothingAndExplodesOnTheFloor) {
    // Within the blast radius of where the bomb lands, had it been armed.
    auto food = OnFloor("Food 5", 600);
    Frames(3);
    engine::LogCapture log;
    // Beside the food, clear of it on the way down.
    engine::Ref<engine::GameObject> b = Spawn("Bomb", 600 + RadiusOf(food) + 50, 600);
    for (int i = 0; i < 120 && b; ++i) {
        Frames(1);
    }
    EXPECT_FALSE(b);
    EXPECT_TRUE(food);
    EXPECT_EQ(score->score, 0);
    EXPECT_EQ(log.Count("First contact with: Floor"), 1);
    const auto lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Floor"), 1);
    EXPECT_EQ(eng->GetAudio().PlayedCount("explosion"), 1);
    EXPECT_EQ(CountNamed("Explosion(Clone)"), 1);
}

TEST_F(BombTest, AContactWithAFoodDoesNotExplodeTheBomb) {
    OnFloor("Food 8", kMidX);
    Frames(1);
    engine::Ref<engine::GameObject> b = Spawn("Bomb", kMidX, 800);
    engine::LogCapture log;
    Seconds(1.0);
    ASSERT_TRUE(b);
    EXPECT_EQ(log.Count("First contact with: Food 8(Clone)"), 1);
    EXPECT_FALSE(log.Contains("Floor"));
    EXPECT_EQ(CountNamed("Explosion(Clone)"), 0);
}

// Regression: a bomb that had blasted its four and came to rest on the pile stayed there as a
// dud (about 45 s seen), out of reach of the random clear and the continue, logging its count
// every frame. Once it has lain still for 2 s it goes off as on the floor.
TEST_F(BombTest, ABombRestingOnTheFoodsGoesOffAfterTwoSecondsAsOnTheFloor) {
    engine::Ref<engine::GameObject> food = OnFloor("Food 8", kMidX);
    Frames(1);
    engine::Ref<engine::GameObject> b = Spawn("Bomb", kMidX, 800);
    auto* c = b->GetComponent<grubtide::Bomb_Controller>();
    c->canDetect = true;
    c->SetFoodCounter(grubtide::Bomb_Controller::kMaxBlasted);  // its blasts are spent
    engine::LogCapture log;
    int frame = 0;
    int lastMoving = 0;
    for (; frame < 600 && b; ++frame) {
        const engine::Vec2 v = b->GetComponent<engine::Rigidbody2D>()->Velocity();
        if (std::hypot(v.x, v.y) >= grubtide::Bomb_Controller::kRestSpeed) {
            lastMoving = frame;
        }
        Frames(1);
    }
    ASSERT_FALSE(b) << "still lying there after 10 s";
    EXPECT_TRUE(food) << "it went off where it lay, on the food";
    // 2 s (120 frames) after it stopped moving, give or take the frame it stopped in.
    EXPECT_NEAR(frame - lastMoving, 120, 2);
    const auto lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Floor"), 1);
    EXPECT_EQ(eng->GetAudio().PlayedCount("explosion"), 1);
    EXPECT_EQ(CountNamed("Explosion(Clone)"), 1);
    auto counts = [&] {
        const auto texts = log.Texts();
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.starts_with("Food Count: "); });
    };
    const auto before = counts();
    EXPECT_GT(before, 60) << "it counted while it lay";
    Frames(30);
    EXPECT_EQ(counts(), before) << "and says nothing more";
}

}  // namespace
