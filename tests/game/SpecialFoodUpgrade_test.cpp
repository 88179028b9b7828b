// The special item in play: a tier-n food becomes upgrade entry n-1, grown in from 0.1 at the
// contact point; a tier-11 food just goes; several foods touched in one step, one food touched
// through two colliders, and a food a merge takes in the same step.
#include <cmath>

#include "AbilityFixture.h"
#include "game/loss/FoodHeightMarker.h"

using gametest::AbilityTest;
using gametest::kFloorTop;
using gametest::kMidX;

namespace {

class SpecialItemTest : public AbilityTest {
protected:
    int Copies(const std::string& templ) const { return CountNamed(templ + "(Clone)"); }
};

TEST_F(SpecialItemTest, ATouchedFoodBecomesItsUpgradeGrownInAtTheContactPoint) {
    struct Case {
        int tier;
        const char* becomes;  // null: nothing takes its place
        float fullScale;
    };
    // Entry n-1 of the item's table is tier n+1; "Food 2" carries a height marker.
    const Case cases[] = {
        {1, "Food 2", 1.0f}, {5, "Food 6", 1.0f}, {10, "Food 11", 1.0f}, {11, nullptr, 0.0f}};
    for (const Case& c : cases) {
        const std::string templ = "Food " + std::to_string(c.tier);
        SCOPED_TRACE(templ);
        engine::Ref<engine::GameObject> food = OnFloor(templ, kMidX);
        Frames(3);
        const engine::Vec2 centre = food->GetTransform().Position().XY();
        const float r = RadiusOf(food.Get());
        engine::Ref<engine::GameObject> item = Spawn("Special Item", kMidX, centre.y + r + 60);
        const int before = c.becomes ? Copies(c.becomes) : 0;
        for (int i = 0; i < 60 && item && !item->IsDestroying(); ++i) {
            Frames(1);
        }
        ASSERT_TRUE(!item || item->IsDestroying());
        Frames(1);  // the item and the old food are gone
        EXPECT_FALSE(item);
        EXPECT_FALSE(food);
        EXPECT_EQ(score->score, 0);
        EXPECT_FLOAT_EQ(bomb->currentTntScore, 0.0f);
        if (c.becomes == nullptr) {
            EXPECT_EQ(CountNamed("Food 12(Clone)"), 0);
            EXPECT_EQ(Copies("Poof"), 1);
            Seconds(0.4);
            continue;
        }
        ASSERT_EQ(Copies(c.becomes), before + 1);
        engine::GameObject* grown = nullptr;
        for (auto& o : eng->Objects()) {
            if (o->name == std::string(c.becomes) + "(Clone)") {
                grown = o.get();  // the newest copy
            }
        }
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
        // Placed where the item met the food's top, then growing from a tenth.
        const engine::Vec3 at = grown->GetTransform().Position();
        EXPECT_NEAR(at.x, centre.x, 3.0f);
        EXPECT_NEAR(at.y, centre.y + r, 8.0f);
        const float s = grown->GetTransform().LocalScale().x;
        EXPECT_GT(s, 0.1f - 1e-4f);
        EXPECT_LT(s, 0.3f);
        engine::Ref<engine::GameObject> keep(grown);
        Seconds(0.4);
        ASSERT_TRUE(keep);
        EXPECT_FLOAT_EQ(keep->GetTransform().LocalScale().x, c.fullScale);
        eng->Destroy(*keep);
        Frames(1);
    }
}

TEST_F(SpecialItemTest, TheItemStartsAtATenthOnTheStepItIsUsed) {
    engine::Ref<engine::GameObject> food = OnFloor("Food 3", kMidX);
    Frames(3);
    const float top = food->GetTransform().Position().y + RadiusOf(food.Get());
    // Overlapping at creation: the first step makes the contact.
    Held("Special Item", kMidX, top + 30)->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
    for (int i = 0; i < 3 && Copies("Food 4") == 0; ++i) {
        Frames(1);
    }
    engine::GameObject* grown = eng->Find("Food 4(Clone)");
    ASSERT_NE(grown, nullptr);
    EXPECT_FLOAT_EQ(grown->GetTransform().LocalScale().x, 0.1f);
}

TEST_F(SpecialItemTest, OneStepReplacesEachDifferentFoodOnce) {
    // Two foods of different tiers, apart from each other, both overlapping the item.
    {
        SCOPED_TRACE("two foods in one step");
        Spawn("Food 2", kMidX - 50, 900);
        Spawn("Food 3", kMidX + 55, 900);
        Spawn("Special Item", kMidX, 900);
        FramesUntilStep();
        // Both replaced: the tier-2 food by a tier 3, the tier-3 food by a tier 4.
        EXPECT_EQ(Copies("Food 2"), 0);
        EXPECT_EQ(Copies("Food 3"), 1);
        EXPECT_EQ(Copies("Food 4"), 1);
        EXPECT_EQ(Copies("Poof"), 2);
        Frames(1);
        EXPECT_EQ(Copies("Special Item"), 0);
        Seconds(0.5);
    }
    for (auto& o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
        if (o->GetComponent<engine::Rigidbody2D>()->Simulated()) {
            eng->Destroy(*o);
        }
    }
    Frames(1);
    {
        SCOPED_TRACE("one food through two colliders");
        engine::GameObject* f = Spawn("Food 5", kMidX, 900);
        auto* second = f->AddComponent<engine::CircleCollider2D>();
        second->SetRadius(20);
        second->SetOffset({0, -40});
        Spawn("Special Item", kMidX, 860);  // overlaps both colliders
        FramesUntilStep();
        EXPECT_EQ(Copies("Food 6"), 1);
        EXPECT_EQ(Copies("Poof"), 1);
        Seconds(0.5);
    }
}

TEST_F(SpecialItemTest, AFoodTakenByAMergeInTheSameStepIsNotReplacedAsWell) {
    struct Case {
        bool itemFirst;  // contacts are delivered in the order the colliders were made
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.itemFirst ? "item contact first" : "merge first");
        engine::Ref<engine::GameObject> item;
        if (c.itemFirst) {
            item = Spawn("Special Item", kMidX - 50, 900);
        }
        engine::Ref<engine::GameObject> a = Spawn("Food 1", kMidX - 24, 900);
        engine::Ref<engine::GameObject> b = Spawn("Food 1", kMidX + 23, 900);
        if (!c.itemFirst) {
            item = Spawn("Special Item", kMidX - 50, 900);
        }
        for (int i = 0; i < 3 && Copies("Food 2") == 0; ++i) {
            Frames(1);
        }
        // Whichever came first, food a went one way only: one tier-2 food in all. (An item
        // left in play may use itself up on that new food in a later step.)
        EXPECT_EQ(Copies("Food 2"), 1);
        EXPECT_EQ(item && !item->IsDestroying(), !c.itemFirst);
        Seconds(0.5);
        EXPECT_EQ(bool(b), c.itemFirst);  // the merge took b as well; the item did not
        for (auto* o : {a.Get(), b.Get(), item.Get()}) {
            if (o != nullptr) {
                eng->Destroy(*o);
            }
        }
        for (auto* o : eng->FindAllWithTag("Food2")) {
            eng->Destroy(*o);
        }
        Frames(1);
    }
}

}  // namespace
