// One scripted game per ability: merges fill the bar, a scripted click on the button fires it,
// scripted touches drop what it queued, and the log and the foods show what it did.
#include <algorithm>
#include <map>
#include <set>

#include "AbilityFixture.h"
#include "game/drop/MergeRule.h"
#include "game/loss/FoodHeightMarker.h"

using gametest::AbilityTest;

namespace {

constexpr float kContainerTop = 1440.0f;
constexpr float kDropperScreenY = 1920.0f - 1640.0f;

class AbilityRunTest : public AbilityTest {
protected:
    // The food copies in play (not the previews on the dropper), by id.
    std::map<int, engine::Ref<engine::GameObject>> FoodsInPlay() const {
        std::map<int, engine::Ref<engine::GameObject>> out;
        for (auto* o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            if (body != nullptr && body->Simulated() && !o->IsDestroying()) {
                out.emplace(o->Id(), engine::Ref<engine::GameObject>(o));
            }
        }
        return out;
    }
    // Two drops from the middle: the food on the dropper, then (1.5 s later) the queued item.
    static std::string PressAndDropTwice(const std::string& button) {
        const std::string down = " down 540 " + std::to_string(static_cast<int>(kDropperScreenY));
        return "1 click " + button + "\n12" + down + "\n15 up\n110" + down + "\n113 up\n";
    }
};

TEST_F(AbilityRunTest, TheBombFilledByMergesIsDroppedAndBlasts) {
    ASSERT_TRUE(FillByMerges(bomb->currentTntScore, 600.0f));
    Seconds(1.0);  // the pile settles
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 600.0f);
    std::map<int, engine::Ref<engine::GameObject>> pile;  // the foods in play as the bomb drops
    engine::LogCapture log;
    engine::Ref<engine::GameObject> dropped;
    bool sawBomb = false;
    int counter = 0;
    std::set<int> merged;  // foods a merge took; the other foods that go were blasted
    RunScript(PressAndDropTwice("TNTButton"), 900, [&] {
        for (auto& o : eng->Objects()) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            if (o->name == "Bomb(Clone)" && body != nullptr && body->Simulated() && !sawBomb) {
                dropped = o.get();
                sawBomb = true;
                pile = FoodsInPlay();
            }
        }
        if (dropped) {
            auto* b = dropped->GetComponent<grubtide::Bomb_Controller>();
            counter = b->FoodCounter();
            // The container top's FoodDetection arms a bomb that enters it; stand in for it.
            if (dropped->GetTransform().Position().y < kContainerTop) {
                b->canDetect = true;
            }
        }
        for (auto& [id, f] : pile) {
            if (f && grubtide::MergeRule::UsedFood(*f)) {
                merged.insert(id);
            }
        }
        return sawBomb && !dropped;
    });
    EXPECT_EQ(log.Count("Slider reached 100! Performing action..."), 1);
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 0.0f);
    ASSERT_TRUE(sawBomb);
    EXPECT_FALSE(dropped);  // it exploded, once
    const auto lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Floor"), 1);
    EXPECT_TRUE(log.Contains("Food Count: 0"));
    std::set<int> blasted;
    for (auto& [id, f] : pile) {
        if (!f && merged.count(id) == 0) {
            blasted.insert(id);
        }
    }
    // Between one and four foods of the pile were blasted, as many as the bomb counted.
    EXPECT_GE(blasted.size(), 1u);
    EXPECT_EQ(static_cast<int>(blasted.size()), std::min(counter, 4));
}

TEST_F(AbilityRunTest, TheRandomClearFilledByMergesRemovesRecordedFoods) {
    ASSERT_TRUE(FillByMerges(random->currentRandomScore, 350.0f));
    Seconds(1.0);  // merged foods are gone and forgotten
    const auto before = FoodsInPlay();
    ASSERT_EQ(random->FoodItems().size(), before.size());
    bool blocked = false;
    RunScript("1 click RandomButton\n", 3, [&] {
        blocked = blocked || !drop->canDrop;
        return false;
    });
    const auto after = FoodsInPlay();
    EXPECT_GE(before.size() - after.size(), 1u);
    EXPECT_LE(before.size() - after.size(), 4u);
    EXPECT_TRUE(blocked);
    EXPECT_FLOAT_EQ(random->currentRandomScore, 0.0f);
}

TEST_F(AbilityRunTest, TheSpecialItemFilledByMergesReplacesTheFoodItLandsOn) {
    ASSERT_TRUE(FillByMerges(special->currentUpgradeScore, 400.0f));
    Seconds(1.0);
    std::map<int, engine::Ref<engine::GameObject>> before;
    std::map<int, int> tiers;
    engine::Ref<engine::GameObject> item;
    bool sawItem = false;
    RunScript(PressAndDropTwice("UpgradeButton"), 900, [&] {
        for (auto& o : eng->Objects()) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            if (o->name == "Special Item(Clone)" && body != nullptr && body->Simulated() &&
                !sawItem) {
                item = o.get();
                sawItem = true;
                before = FoodsInPlay();
                for (auto& [id, f] : before) {
                    tiers[id] = grubtide::TierOfTag(f->tag);
                }
            }
        }
        return sawItem && !item;
    });
    ASSERT_TRUE(sawItem);
    EXPECT_FALSE(item);
    EXPECT_FLOAT_EQ(special->currentUpgradeScore, 0.0f);
    const auto after = FoodsInPlay();
    std::vector<int> gone;
    std::vector<engine::GameObject*> added;
    for (auto& [id, f] : before) {
        if (after.count(id) == 0) {
            gone.push_back(tiers[id]);
        }
    }
    for (auto& [id, f] : after) {
        if (before.count(id) == 0) {
            added.push_back(f.Get());
        }
    }
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(grubtide::TierOfTag(added[0]->tag), gone[0] + 1);
    EXPECT_EQ(added[0]->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
}

}  // namespace
