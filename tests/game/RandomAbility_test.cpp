// The random clear: what its volume records, and a full press over an empty list, one recorded
// food, a pick destroyed before the press, and a food that rolled out of the volume.
#include "AbilityFixture.h"

using gametest::AbilityTest;
using gametest::kMidX;

namespace {

class RandomClearTest : public AbilityTest {
protected:
    void PressFull() {
        random->currentRandomScore = 350.0f;
        Press("RandomButton");
    }
};

TEST_F(RandomClearTest, TheVolumeRecordsEachFoodOnceAndNothingElse) {
    auto a = OnFloor("Food 3", 400);
    // A food with a second collider enters twice.
    a->AddComponent<engine::CircleCollider2D>()->SetRadius(20);
    auto b = OnFloor("Food 5", 700);
    Held("Bomb", kMidX, 900)->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
    FramesUntilStep();
    Frames(2);
    ASSERT_EQ(random->FoodItems().size(), 2u);
    EXPECT_EQ(random->FoodItems()[0].Get(), a);
    EXPECT_EQ(random->FoodItems()[1].Get(), b);
    // Gone foods are forgotten at the next frame step.
    eng->Destroy(*a);
    Frames(2);
    ASSERT_EQ(random->FoodItems().size(), 1u);
    EXPECT_EQ(random->FoodItems()[0].Get(), b);
}

TEST_F(RandomClearTest, AFullPressClearsRecordedFoodsAndStopsAtAGonePick) {
    enum class Setup { Empty, One, DestroyedPick, RolledOut };
    struct Case {
        const char* name;
        Setup setup;
        bool removes;
        int poofs;
        bool blocks;
    };
    const Case cases[] = {
        {"empty list", Setup::Empty, false, 0, false},
        {"one recorded food, picked four times", Setup::One, true, 4, true},
        {"a pick destroyed since the last prune", Setup::DestroyedPick, false, 0, false},
        {"a food that rolled out of the volume", Setup::RolledOut, true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Ref<engine::GameObject> food;
        if (c.setup != Setup::Empty) {
            food = OnFloor("Food 4", kMidX);
            FramesUntilStep();
            ASSERT_EQ(random->FoodItems().size(), 1u);
        }
        if (c.setup == Setup::DestroyedPick) {
            // Destroyed after this frame's prune: the entry still stands at the press.
            Frames(1);
            eng->Destroy(*food);
            Frames(1);
            ASSERT_EQ(random->FoodItems().size(), 1u);
            // Any destroy made by the press goes at the end of the next frame.
            ASSERT_FALSE(food);
        }
        if (c.setup == Setup::RolledOut) {
            food->GetTransform().SetPosition({60, 900, 0});  // beside the container
            FramesUntilStep();
            ASSERT_EQ(random->FoodItems().size(), 1u);
        }
        PressFull();
        EXPECT_EQ(food && food->IsDestroying(), c.removes);
        EXPECT_EQ(CountNamed("Poof(Clone)"), c.poofs);
        EXPECT_EQ(InputClosed(), c.blocks);
        EXPECT_FLOAT_EQ(random->currentRandomScore, 0.0f);
        Seconds(0.4);  // poofs gone, input open again
        EXPECT_TRUE(InputOpen());
        EXPECT_TRUE(random->FoodItems().empty());
    }
}

TEST_F(RandomClearTest, FourPicksAmongManyRemoveAtMostFourDistinctFoods) {
    std::vector<engine::Ref<engine::GameObject>> foods;
    for (int i = 0; i < 6; ++i) {
        foods.emplace_back(OnFloor("Food " + std::to_string(i % 3 + 2), 230 + 110 * i));
    }
    FramesUntilStep();
    ASSERT_EQ(random->FoodItems().size(), 6u);
    PressFull();
    int removed = 0;
    for (auto& f : foods) {
        removed += f->IsDestroying() ? 1 : 0;
    }
    EXPECT_GE(removed, 1);
    EXPECT_LE(removed, 4);
    EXPECT_EQ(CountNamed("Poof(Clone)"), 4);
    EXPECT_TRUE(InputClosed());
}

}  // namespace
