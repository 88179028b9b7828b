// What the three abilities share: the charge and its maximum, the bar written before the clamp,
// the button's full look, firing at or above the maximum, and the short input block.
#include <functional>

#include "AbilityFixture.h"
#include "engine/anim/Animator.h"
#include "game/SceneContract.h"
#include "game/flow/PauseMenu.h"

using gametest::AbilityTest;
using gametest::kMidX;

namespace {

enum class Kind { Bomb, Random, Upgrade };

struct AbilityInfo {
    Kind kind;
    const char* name;
    const char* button;
    const char* bar;
    float max;
    bool blocksEveryPress;  // the bomb and the upgrade block on every press, full or not
};

const AbilityInfo kAbilities[] = {
    {Kind::Bomb, "bomb", "TNTButton", "Bar", 600.0f, true},
    {Kind::Random, "random clear", "RandomButton", "RandomBar", 350.0f, false},
    {Kind::Upgrade, "special upgrade", "UpgradeButton", "UpgradeBar", 400.0f, true},
};

class AbilityChargeTest : public AbilityTest {
protected:
    float& Charge(Kind k) {
        switch (k) {
            case Kind::Bomb:
                return bomb->currentTntScore;
            case Kind::Random:
                return random->currentRandomScore;
            case Kind::Upgrade:
                break;
        }
        return special->currentUpgradeScore;
    }
    // Readies what a firing shows: a plain food in queue entry 1, a food recorded by the
    // random clear's volume.
    engine::Ref<engine::GameObject> Prepare() {
        drop->foodList[1] = Template("Food 1");
        engine::Ref<engine::GameObject> food = OnFloor("Food 3", kMidX);
        FramesUntilStep();
        return food;
    }
    // Whether the ability fired since Prepare.
    bool Fired(Kind k, const engine::Ref<engine::GameObject>& food) {
        switch (k) {
            case Kind::Bomb:
                return drop->foodList[1] == Template("Bomb");
            case Kind::Random:
                return !food || food->IsDestroying();
            case Kind::Upgrade:
                break;
        }
        return drop->foodList[1] == Template("Special Item");
    }
};

TEST_F(AbilityChargeTest, MaximaAreSetOnStartWhateverTheScene) {
    EXPECT_FLOAT_EQ(bomb->maxTntScore, 600.0f);
    EXPECT_FLOAT_EQ(random->maxRandomScore, 350.0f);
    EXPECT_FLOAT_EQ(special->maxUpgradeScore, 400.0f);
}

TEST_F(AbilityChargeTest, APressFiresAtOrAboveTheMaximumAndResetsTheCharge) {
    struct Case {
        float belowMax;  // charge = max - belowMax
        bool fires;
    };
    // Above the maximum happens when merges of this frame pushed it past, before the clamp.
    const Case cases[] = {{1.0f, false}, {0.0f, true}, {-20.0f, true}};
    for (const AbilityInfo& a : kAbilities) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(a.name) + " at max - " + std::to_string(c.belowMax));
            auto food = Prepare();
            ASSERT_TRUE(food);
            const float charge = a.max - c.belowMax;
            Charge(a.kind) = charge;
            Press(a.button);
            EXPECT_EQ(Fired(a.kind, food), c.fires);
            EXPECT_FLOAT_EQ(Charge(a.kind), c.fires ? 0.0f : charge);
            Seconds(0.3);  // any input block is over
            if (food) {
                eng->Destroy(*food);
            }
            Frames(1);
        }
    }
}

TEST_F(AbilityChargeTest, TheBarShowsTheChargeBeforeTheClampAndTheButtonPulsesWhenFull) {
    for (const AbilityInfo& a : kAbilities) {
        SCOPED_TRACE(a.name);
        auto* bar = Get<engine::Image>(a.bar);
        auto* look = Get<engine::Animator>(a.button);
        ASSERT_TRUE(bar != nullptr && look != nullptr);
        Charge(a.kind) = a.max - 10.0f;
        Frames(1);
        EXPECT_FLOAT_EQ(bar->fillAmount, (a.max - 10.0f) / a.max);
        EXPECT_FALSE(look->GetBool(grubtide::AnimParams::kBarFull));
        Charge(a.kind) = a.max + 20.0f;
        Frames(1);
        EXPECT_FLOAT_EQ(bar->fillAmount, (a.max + 20.0f) / a.max);  // drawn as a full bar
        EXPECT_FLOAT_EQ(Charge(a.kind), a.max);
        EXPECT_TRUE(look->GetBool(grubtide::AnimParams::kBarFull));
        Frames(1);
        EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
        Charge(a.kind) = 0.0f;
        Frames(1);
        EXPECT_FALSE(look->GetBool(grubtide::AnimParams::kBarFull));
    }
}

TEST_F(AbilityChargeTest, MergesPastTheMaximumInOneFrameAreClampedAtItsEnd) {
    // Two general merges in one step take the bomb charge from 590 to 610.
    bomb->currentTntScore = 590.0f;
    Spawn("Food 1", 300 - 24, 1000);
    Spawn("Food 1", 300 + 23, 1000);
    Spawn("Food 1", 700 - 24, 1000);
    Spawn("Food 1", 700 + 23, 1000);
    auto* bar = Get<engine::Image>("Bar");
    while (bomb->currentTntScore == 590.0f && eng->GetTime().FrameCount() < 20) {
        Frames(1);
    }
    EXPECT_FLOAT_EQ(bar->fillAmount, 610.0f / 600.0f);
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 600.0f);
}

TEST_F(AbilityChargeTest, InputIsBlockedForATenthOfASecondWhereTheAbilityBlocks) {
    struct Case {
        bool full;
    };
    for (const AbilityInfo& a : kAbilities) {
        for (const Case c : {Case{false}, Case{true}}) {
            SCOPED_TRACE(std::string(a.name) + (c.full ? " full" : " not full"));
            auto food = Prepare();  // the random clear removes it, which is what lets it block
            Charge(a.kind) = c.full ? a.max : a.max - 10.0f;
            ASSERT_TRUE(InputOpen());
            Press(a.button);
            const bool blocks = a.blocksEveryPress || c.full;
            EXPECT_EQ(InputClosed(), blocks);
            EXPECT_EQ(InputOpen(), !blocks);
            Frames(4);  // 0.067 s
            EXPECT_EQ(InputClosed(), blocks);
            Frames(4);  // 0.133 s
            EXPECT_TRUE(InputOpen());
            if (food) {
                eng->Destroy(*food);
            }
            Frames(1);
        }
    }
}

TEST_F(AbilityChargeTest, APressDuringTheDropCoolingNeverOpensDroppingSooner) {
    // Regression: the press's 0.1 s block re-opened dropping, so a player could drop every
    // 0.1 s by tapping an ability button between drops. Dropping now comes back when the 1.5 s
    // cooling ends; the block itself still ends after 0.1 s.
    struct Case {
        std::string name;
        std::function<void()> press;
    };
    std::vector<Case> cases;
    for (const AbilityInfo& a : kAbilities) {
        for (const bool full : {false, true}) {
            cases.push_back({std::string(a.name) + (full ? " full" : " not full"), [this, a, full] {
                                 Charge(a.kind) = full ? a.max : a.max - 10.0f;
                                 Press(a.button);
                             }});
        }
    }
    cases.push_back({"pause and resume", [this] {
                         drop->pauseMenu->PauseGame();
                         drop->pauseMenu->ResumeGame();
                     }});
    const float dropperX = eng->Find("Capsule")->GetTransform().Position().x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto food = Prepare();
        drop->foodList[0] = Template("Food 1");
        ASSERT_TRUE(InputOpen());
        const int drops = drop->Drops();
        eng->GetInput().PointerDown(0, Screen(dropperX, 1200));
        Frames(3);
        eng->GetInput().PointerUp(0);
        for (int i = 0; i < 5 && drop->Drops() == drops; ++i) {
            Frames(1);
        }
        ASSERT_EQ(drop->Drops(), drops + 1);
        const double droppedAt = eng->GetTime().ScaledTime();
        Seconds(0.3);
        c.press();
        Seconds(0.2);
        EXPECT_TRUE(bounds->canClick) << "the block is over";
        EXPECT_FALSE(drop->canDrop) << "the cooling is not";
        while (!drop->canDrop && eng->GetTime().ScaledTime() - droppedAt < 3.0) {
            Frames(1);
        }
        EXPECT_NEAR(eng->GetTime().ScaledTime() - droppedAt, 1.5, 2.0 / 60.0);
        if (food) {
            eng->Destroy(*food);
        }
        Frames(1);
    }
}

TEST_F(AbilityChargeTest, AnItemInPlayNeverWritesItsOwnChargeIntoTheBar) {
    bomb->currentTntScore = 300.0f;
    special->currentUpgradeScore = 100.0f;
    // Copies made after the holders run their frame step later in the same frame.
    Held("Bomb", 300, 1000);
    Held("Special Item", 700, 1000);
    Frames(2);
    EXPECT_FLOAT_EQ(Get<engine::Image>("Bar")->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(Get<engine::Image>("UpgradeBar")->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(bomb->currentTntScore, 300.0f);
}

// Regression: upgrade, then bomb, before the upgrade dropped: both charges were spent and entry
// 1 held only the bomb. While an ability item waits next in the queue, a press that would fire
// spends nothing and says so, and the other buttons show that they wait; once the item is on the
// dropper, presses fire again.
TEST_F(AbilityChargeTest, WhileAnAbilityItemWaitsNextAPressSpendsNothing) {
    const struct {
        Kind kind;
        const char* item;
    } firsts[] = {{Kind::Upgrade, "Special Item"}, {Kind::Bomb, "Bomb"}};
    for (const auto& first : firsts) {
        const AbilityInfo& f = kAbilities[static_cast<int>(first.kind)];
        for (const AbilityInfo& a : kAbilities) {
            SCOPED_TRACE(std::string(f.name) + " waits, then a full " + a.name + " press");
            SetUp();
            auto food = Prepare();
            Charge(f.kind) = f.max;
            Press(f.button);
            ASSERT_EQ(drop->foodList[1], Template(first.item));
            Seconds(0.3);
            for (const AbilityInfo& b : kAbilities) {
                const bool waits = b.kind != f.kind;
                EXPECT_EQ(eng->Find(std::string(b.button) + " Wait") != nullptr, waits)
                    << b.button << (waits ? " shows it waits" : " shows no wait");
            }
            Charge(a.kind) = a.max;
            engine::LogCapture log;
            Press(a.button);
            EXPECT_FLOAT_EQ(Charge(a.kind), a.max) << "nothing spent";
            EXPECT_EQ(drop->foodList[1], Template(first.item)) << "the waiting item is kept";
            EXPECT_TRUE(food && !food->IsDestroying()) << "nothing cleared";
            EXPECT_EQ(log.Count("Ability waits: " + std::string(first.item) +
                                " is next in the queue; the charge is kept"),
                      1);
            EXPECT_FALSE(log.Contains("Slider reached 100! Performing action..."));
            Frames(1);
            EXPECT_FALSE(Get<engine::Animator>(a.button)->GetBool("BarFull"))
                << "a full button does not pulse while it waits";

            // The item moves onto the dropper with the next drop: no more waiting.
            Seconds(0.3);
            drop->ButtonClick();
            ASSERT_EQ(drop->foodList[0], Template(first.item));
            Frames(2);
            for (const AbilityInfo& b : kAbilities) {
                EXPECT_EQ(eng->Find(std::string(b.button) + " Wait"), nullptr);
            }
            Press(a.button);
            EXPECT_FLOAT_EQ(Charge(a.kind), 0.0f) << "fires again";
            TearDown();
        }
    }
}

}  // namespace
