// Merges, the score, the grow-in, charges, the tier ring, the aim line and effect clean-up.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "GameFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/abilities/RandomAbility.h"
#include "game/abilities/SpecialFoodUpgrade.h"
#include "game/drop/AimLine.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FixedTierController.h"
#include "game/drop/Food1Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Hierarchy.h"
#include "game/drop/Score.h"
#include "game/loss/FoodDetection.h"
#include "game/loss/FoodHeightMarker.h"

using gametest::GameTest;

namespace {

constexpr float kFloorTop = 380.0f;

float RadiusOf(engine::GameObject* food) {
    return food->GetComponent<engine::CircleCollider2D>()->Radius();
}

class MergeTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Load("TestScene");
        Frames(1);
        score = Get<grubtide::Score>("ScoreHeading");
        ASSERT_NE(score, nullptr);
    }
    // A row of same-template foods resting on the floor, each just touching the next.
    std::vector<engine::Ref<engine::GameObject>> Row(const std::string& templ, int n, float x0) {
        std::vector<engine::Ref<engine::GameObject>> out;
        float x = x0;
        for (int i = 0; i < n; ++i) {
            engine::GameObject* f = Spawn(templ, x, 0);
            const float r = RadiusOf(f);
            f->GetTransform().SetPosition({x, kFloorTop + r + 1, 0});
            out.emplace_back(f);
            x += 2 * r - 1;
        }
        return out;
    }
    int Count(const std::string& templ) const { return CountNamed(templ + "(Clone)"); }
    grubtide::Score* score = nullptr;
};

TEST_F(MergeTest, TwoSameTierFoodsMergeOnceAndTheSmallerIdentityPerforms) {
    auto pair = Row("Food 2", 2, 400);
    engine::LogCapture log;
    FramesUntilStep();
    EXPECT_EQ(Count("Food 3"), 1);
    EXPECT_EQ(score->score, 20);
    auto* first = pair[0]->GetComponent<grubtide::Food1Controller>();
    auto* second = pair[1]->GetComponent<grubtide::Food1Controller>();
    ASSERT_LT(pair[0]->Id(), pair[1]->Id());
    EXPECT_TRUE(first->IsMerged());
    EXPECT_FALSE(second->IsMerged());
    EXPECT_EQ(log.Count("new food scale: 111"), 1);
    EXPECT_EQ(eng->GetAudio().PlayedCount("munch"), 1);
    EXPECT_EQ(eng->GetHaptics().Played(), 1) << "a merge's tick";
    // Both old foods go 0.4 s after the merge.
    Frames(30);
    EXPECT_FALSE(pair[0]);
    EXPECT_FALSE(pair[1]);
    EXPECT_EQ(score->score, 20);
}

TEST_F(MergeTest, ThreeTouchingFoodsGiveOneMergeAndTheThirdStays) {
    // Three in a row touch pairwise in the same step: only one food may perform, once.
    auto row = Row("Food 2", 3, 400);
    FramesUntilStep();
    EXPECT_EQ(Count("Food 3"), 1);
    EXPECT_EQ(score->score, 20);
    Frames(30);
    int left = 0;
    for (auto& f : row) {
        left += f ? 1 : 0;
    }
    EXPECT_EQ(left, 1);
}

TEST_F(MergeTest, FirstContactIsLoggedByEveryFoodOfAContactBeforeTheIdentityTest) {
    // A and B merge in their first step; C, a bystander, touches only B in that same step.
    // Regression: the partner B and the bystander C logged nothing.
    auto hover = [&](const std::string& templ, float x, float y) {
        engine::GameObject* f = Spawn(templ, x, y);
        f->GetComponent<engine::Rigidbody2D>()->SetGravityScale(0.0f);
        return f;
    };
    engine::GameObject* a = hover("Food 2", 400, 800);
    const float r2 = RadiusOf(a);
    engine::GameObject* b = hover("Food 2", 400 + 2 * r2 - 1, 800);
    engine::GameObject* c = hover("Food 1", b->GetTransform().Position().x, 800);
    c->GetTransform().SetPosition({b->GetTransform().Position().x, 800 + r2 + RadiusOf(c) - 1, 0});
    ASSERT_LT(a->Id(), b->Id());
    ASSERT_LT(b->Id(), c->Id());
    engine::LogCapture log;
    FramesUntilStep();
    ASSERT_EQ(Count("Food 3"), 1);
    // A names B and B names A (the same text); C names B.
    EXPECT_EQ(log.Count("First contact with: Food 2(Clone)"), 3);
    const auto& texts = log.Texts();
    const auto merge = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.starts_with("new food scale: ");
    });
    ASSERT_NE(merge, texts.end());
    EXPECT_EQ(*std::prev(merge), "First contact with: Food 2(Clone)") << "A logs, then merges";
}

TEST_F(MergeTest, TopTierNeverMerges) {
    Row("Food 11", 2, 360);
    Frames(20);
    EXPECT_EQ(Count("Food 11"), 2);
    EXPECT_EQ(score->score, 0);
}

TEST_F(MergeTest, NewFoodGrowsInFromATenthOverPointThreeSeconds) {
    Row("Food 1", 2, 400);
    engine::Ref<engine::GameObject> grown;
    for (int i = 0; i < 3 && !grown; ++i) {
        Frames(1);
        grown = eng->Find("Food 2(Clone)");
    }
    ASSERT_TRUE(grown);
    // Scale 1 until the next frame, then from 0.1 upwards, reaching the template scale.
    EXPECT_FLOAT_EQ(grown->GetTransform().LocalScale().x, 1.0f);
    EXPECT_EQ(grown->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
    Frames(1);
    float last = grown->GetTransform().LocalScale().x;
    // The first step ran inside the contact call of a physics step, so it counted 0.02 s.
    EXPECT_NEAR(last, 0.1f + 0.9f * 0.02f / 0.3f, 1e-4);
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        const float s = grown->GetTransform().LocalScale().x;
        EXPECT_GE(s, last);
        last = s;
    }
    EXPECT_FLOAT_EQ(last, 1.0f);
}

TEST_F(MergeTest, GrowthStopsWhenTheNewFoodIsRemoved) {
    Row("Food 1", 2, 400);
    FramesUntilStep();
    engine::GameObject* grown = eng->Find("Food 2(Clone)");
    ASSERT_NE(grown, nullptr);
    eng->Destroy(*grown);
    Frames(30);  // the routine must not write to the gone food (ASan would catch it)
    EXPECT_EQ(eng->Find("Food 2(Clone)"), nullptr);
}

TEST_F(MergeTest, EveryGeneralMergeAddsTenToEachChargeAndCountsDown) {
    auto* bomb = Get<grubtide::Bomb_Controller>("BombManager");
    auto* random = Get<grubtide::RandomAbility>("RandomAbility");
    auto* upgrade = Get<grubtide::SpecialFoodUpgrade>("SpecialUpgradeManager");
    auto* detection = Get<grubtide::FoodDetection>("Container Top");
    ASSERT_TRUE(bomb != nullptr && random != nullptr && upgrade != nullptr && detection);
    const int countBefore = detection->itemCount;
    Row("Food 4", 2, 420);
    Row("Food 1", 2, 700);
    FramesUntilStep();
    EXPECT_EQ(score->score, 40 + 10);
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 20.0f);
    EXPECT_FLOAT_EQ(random->currentRandomScore, 20.0f);
    EXPECT_FLOAT_EQ(upgrade->currentUpgradeScore, 20.0f);
    EXPECT_EQ(detection->itemCount, countBefore - 2);
}

TEST_F(MergeTest, FixedFamilyMergesAtOnceWithoutGrowth) {
    auto make = [&](float x) {
        engine::GameObject& f = eng->CreateObject("Fixed 4");
        f.tag = "Food4";
        f.SetLayer(eng->NameToLayer("Food"));
        f.GetTransform().SetPosition({x, kFloorTop + 41, 0});
        f.AddComponent<engine::Rigidbody2D>();
        f.AddComponent<engine::CircleCollider2D>()->SetRadius(40);
        auto* c = f.AddComponent<grubtide::FixedTierController>(4);
        c->blueprint = engine::TemplateRef{eng->GetContent()->FindTemplate("Food 5")};
        return engine::Ref<engine::GameObject>(f);
    };
    auto a = make(400);
    auto b = make(479);
    auto c = make(558);  // a third one touching: still one merge
    FramesUntilStep();
    Frames(1);
    EXPECT_EQ(score->score, 40);
    EXPECT_EQ(Count("Food 5"), 1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    // Created at its template scale, with no grow-in.
    EXPECT_FLOAT_EQ(eng->Find("Food 5(Clone)")->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(MergeTest, RingFollowsTheNextFoodAndStaysForOtherItems) {
    auto* drop = Get<grubtide::FoodDrop>("Capsule");
    engine::GameObject* ring = eng->Find("Ring");
    Spawn("Food 3", 300, 600);  // unlock tiers up to 3
    drop->foodList[1] = engine::TemplateRef{eng->GetContent()->FindTemplate("Food 3")};
    drop->DeleteNextFoods();
    Frames(2);
    EXPECT_EQ(ring->GetTransform().Position().x, eng->Find("Tier 3")->GetTransform().Position().x);
    // Tier 5 is the last of the five strip entries, never one past the end.
    Spawn("Food 5", 700, 600);
    drop->foodList[1] = engine::TemplateRef{eng->GetContent()->FindTemplate("Food 5")};
    drop->DeleteNextFoods();
    Frames(2);
    EXPECT_EQ(ring->GetTransform().Position().x, eng->Find("Tier 5")->GetTransform().Position().x);
    // A next item that is not a droppable food leaves the ring where it is.
    drop->foodList[1] = engine::TemplateRef{eng->GetContent()->FindTemplate("Food 7")};
    drop->DeleteNextFoods();
    Frames(2);
    EXPECT_EQ(ring->GetTransform().Position().x, eng->Find("Tier 5")->GetTransform().Position().x);
}

TEST(HierarchyTest, CopyNamesOfEveryFamilyMapToTheirTier) {
    struct Case {
        const char* name;
        int tier;
    };
    for (const Case c : {Case{"Food 1(Clone)", 1}, Case{"Food 3b(Clone)", 3},
                         Case{"Food 5p(Clone)", 5}, Case{"Food 6(Clone)", 0}, Case{"Food 2", 0},
                         Case{"Bomb(Clone)", 0}, Case{"Food 2x(Clone)", 0}}) {
        EXPECT_EQ(grubtide::Hierarchy::TierOfCopyName(c.name), c.tier) << c.name;
    }
}

TEST_F(MergeTest, AimLineEndsOnTheFirstHitOrAtMaxDistance) {
    auto* aim = Get<grubtide::AimLine>("Aim Line");
    auto* line = Get<engine::LineRenderer>("Aim Line");
    engine::GameObject* capsule = eng->Find("Capsule");
    capsule->GetTransform().SetPosition({540, 1640, 0});
    Frames(1);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_EQ(line->points[0], capsule->GetTransform().Position());
    EXPECT_NEAR(line->points[1].y, kFloorTop, 0.5f);  // down to the floor
    // Nothing below: the line is exactly maxDistance long, at the drop point's depth. (The
    // scene keeps the dropper over the container; let it go past the wall here.)
    capsule->GetComponent<grubtide::DropperLimits>()->SetEnabled(false);
    capsule->GetTransform().SetPosition({1060, 1640, 0});
    Frames(1);
    EXPECT_EQ(line->points[1], (engine::Vec3{1060, 1640 - aim->maxDistance, 0}));
    // A food below the drop point ends the line on its top.
    capsule->GetTransform().SetPosition({540, 1640, 0});
    engine::GameObject* food = Spawn("Food 6", 540, 900);
    food->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
    const float top = 900 + RadiusOf(food);
    Frames(1);
    EXPECT_GT(line->points[1].y, kFloorTop + 100);
    EXPECT_LT(std::abs(line->points[1].y - top), 40.0f);
}

TEST_F(MergeTest, AimLineEndsWhereAFreshCastWouldEveryFrame) {
    // The line keeps its last cast while the ray and what lies in its path stand still; each
    // frame its end must still be where casting now would put it.
    auto* aim = Get<grubtide::AimLine>("Aim Line");
    auto* line = Get<engine::LineRenderer>("Aim Line");
    engine::GameObject* capsule = eng->Find("Capsule");
    std::uint32_t passed = 0;
    for (int layer : aim->collisionMask) {
        passed |= 1U << static_cast<unsigned>(layer);
    }
    auto fresh = [&] {
        const engine::Vec3 o = capsule->GetTransform().Position();
        const auto hit =
            eng->GetPhysics().Raycast(o.XY(), {0.0f, -1.0f}, aim->maxDistance, ~passed);
        return hit ? engine::Vec3{hit->point.x, hit->point.y, 0.0f}
                   : engine::Vec3{o.x, o.y - aim->maxDistance, o.z};
    };
    int frame = 0;
    auto expectFresh = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            Frames(1);
            ASSERT_EQ(line->points.size(), 2u);
            ASSERT_EQ(line->points[1], fresh()) << "frame " << frame;
        }
    };
    capsule->GetTransform().SetPosition({540, 1640, 0});
    expectFresh(5);
    engine::GameObject* food = Spawn("Food 4", 540, 1200);  // falls into the line's path
    expectFresh(90);
    engine::GameObject* beside = Spawn("Food 3", 700, 1200);  // outside it
    expectFresh(30);
    food->GetTransform().SetPosition({300, 500, 0});  // the game moves it away
    expectFresh(30);
    beside->GetTransform().SetPosition({540, 500, 0});  // and the other in
    expectFresh(30);
    beside->SetLayer(aim->collisionMask.front());  // a layer the line passes through
    expectFresh(3);
    beside->SetLayer(eng->NameToLayer("Food"));
    expectFresh(3);
    beside->GetComponent<engine::Rigidbody2D>()->SetSimulated(false);
    expectFresh(3);
    beside->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
    expectFresh(3);
    eng->Destroy(*beside);
    Frames(1);  // still there for this frame's line: it goes at the frame's end
    expectFresh(3);
    capsule->GetTransform().SetPosition({300, 1640, 0});  // over the first food again
    expectFresh(3);
    eng->GetPhysics().SetQueriesHitTriggers(false);
    expectFresh(3);
    eng->GetPhysics().SetQueriesHitTriggers(true);
    expectFresh(3);
}

// A merge shows where it happened: a burst of the new tier, bigger for bigger tiers, with the
// points it scored floating up, readable until the effect goes.
TEST_F(MergeTest, AMergeBurstsInTheNewTiersSizeAndFloatsItsPoints) {
    struct Seen {
        float burst = 0.0f;
        std::string points;
    };
    auto mergeOf = [&](const std::string& templ, const std::string& effect) {
        Row(templ, 2, 400);
        FramesUntilStep();
        Seen seen;
        for (auto& o : eng->Objects()) {
            if (o->name != effect + "(Clone)") {
                continue;
            }
            for (engine::GameObject* child : o->GetTransform().Children()) {
                if (auto* burst = child->GetComponent<engine::SpriteRenderer>()) {
                    seen.burst = burst->size.x;
                }
                if (auto* text = child->GetComponent<engine::Text>()) {
                    seen.points = text->text;
                }
            }
        }
        return seen;
    };
    const int before = score->score;
    const Seen small = mergeOf("Food 2", "Merge Effect 3");
    EXPECT_EQ(small.points, "+" + std::to_string(score->score - before));
    const Seen big = mergeOf("Food 7", "Merge Effect 8");
    EXPECT_EQ(big.points, "+70");
    EXPECT_GT(small.burst, 0.0f);
    EXPECT_GT(big.burst, small.burst * 2.0f);
    Frames(50);
    EXPECT_EQ(CountNamed("Merge Effect 8(Clone)"), 1) << "still there to be read";
    Frames(10);
    EXPECT_EQ(CountNamed("Merge Effect 8(Clone)"), 0);
}

TEST_F(MergeTest, MergeEffectIsGoneAPointTwoSecondsAfterItsFirstFrame) {
    engine::Ref<engine::GameObject> effect = Spawn("Merge Effect", 540, 900);
    ASSERT_TRUE(effect);
    int frames = 0;
    while (effect && frames < 100) {
        Frames(1);
        ++frames;
    }
    // It starts in the first frame run; 0.2 s (12 frames) later it is gone.
    EXPECT_EQ(frames, 13);
}

}  // namespace
