// The drop controller: queue, unlocks, aiming, dropping, cooling, the pointer test and
// DestroyFoods, in the shipped endless scene.
#include <algorithm>
#include <string>

#include "GameFixture.h"
#include "engine/content/Content.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FixedTierController.h"
#include "game/drop/FoodDrop.h"

using gametest::GameTest;
using grubtide::FoodDrop;

namespace {

class DropTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Load("TestScene");
        drop = Get<FoodDrop>("Capsule");
        ASSERT_NE(drop, nullptr);
        Frames(2);  // previews built
    }
    // Foods that are really in play: simulated copies, not the three previews.
    int FallingFoods() const {
        int n = 0;
        for (auto* o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            n += (body != nullptr && body->Simulated() && !o->IsDestroying()) ? 1 : 0;
        }
        return n;
    }
    void Tap(engine::Vec2 screen, int holdFrames = 3) {
        eng->GetInput().PointerDown(0, screen);
        Frames(holdFrames);
        eng->GetInput().PointerUp(0);
        Frames(1);
    }
    FoodDrop* drop = nullptr;
};

TEST_F(DropTest, LoadFillsTheQueueWithTierOneAndOpensDropping) {
    ASSERT_EQ(drop->foodList.size(), 3u);
    for (auto& t : drop->foodList) {
        EXPECT_EQ(t.Name(), "Food 1");
    }
    EXPECT_TRUE(drop->canDrop);
    EXPECT_EQ(drop->RandomFoodRange(), 1);
    ASSERT_NE(drop->CurrentFirstFood(), nullptr);
    // The first preview rides on the dropper and takes no part in physics.
    EXPECT_FALSE(drop->CurrentFirstFood()->GetComponent<engine::Rigidbody2D>()->Simulated());
}

TEST_F(DropTest, UnlocksTakeTheValueOfTheCheckThatFiresOnce) {
    struct Step {
        const char* templ;
        int expectedRange;
    };
    // Tier 4 appearing before tier 3 widens to 4; tier 3 then fires its own check and sets 3.
    const Step steps[] = {
        {"Food 2", 2}, {"Food 4", 4}, {"Food 3", 3}, {"Food 2", 3}, {"Food 5", 5}};
    float x = 250;
    for (const auto& s : steps) {
        Spawn(s.templ, x, 500);
        x += 120;
        Frames(1);
        EXPECT_EQ(drop->RandomFoodRange(), s.expectedRange) << s.templ;
    }
}

TEST_F(DropTest, ReleaseDropsOnceThenCoolsForOneAndAHalfSeconds) {
    const float dropperX = eng->Find("Capsule")->GetTransform().Position().x;
    Tap(Screen(dropperX, 1200));
    EXPECT_EQ(FallingFoods(), 1);
    EXPECT_FALSE(drop->canDrop);
    // During cooling a release drops nothing and nothing is buffered for later.
    Tap(Screen(dropperX, 1200));
    Frames(40);
    EXPECT_EQ(FallingFoods(), 1);
    // 90 frames of 1/60 s after the drop, dropping opens again.
    Frames(60);
    EXPECT_TRUE(drop->canDrop);
    Tap(Screen(dropperX, 1200));
    EXPECT_EQ(FallingFoods(), 2);
}

TEST_F(DropTest, DropperFollowsTheFirstFingerSidewaysOnly) {
    engine::GameObject* capsule = eng->Find("Capsule");
    const engine::Vec3 start = capsule->GetTransform().Position();
    eng->GetInput().PointerDown(0, Screen(300, 900));
    eng->GetInput().PointerDown(1, Screen(900, 900));  // a second finger is ignored
    Frames(120);
    const engine::Vec3 end = capsule->GetTransform().Position();
    EXPECT_NEAR(end.x, 300.0f, 1.0f);
    EXPECT_EQ(end.y, start.y);
    // The release of the first finger drops at the dropper; the second finger's does nothing.
    eng->GetInput().PointerUp(0);
    Frames(3);
    eng->GetInput().PointerUp(1);
    Frames(3);
    EXPECT_EQ(FallingFoods(), 1);
}

TEST_F(DropTest, TheDropPointStaysInsideTheContainerWhereverTheFingerGoes) {
    // Regression: a finger past a wall moved the dropper there and the food fell outside, which
    // ended the game at once. The scene's limits keep it over the inside, less the held food's
    // radius and a clearance; elsewhere it follows the finger.
    for (int x = 0; x <= 1080; x += 20) {
        SCOPED_TRACE("finger at x " + std::to_string(x));
        SetUp();
        auto* limits = Get<grubtide::DropperLimits>("Capsule");
        ASSERT_NE(limits, nullptr);
        const float r =
            drop->CurrentFirstFood()->GetComponent<engine::CircleCollider2D>()->Radius();
        const grubtide::DropperLimits::Span span = limits->AllowedSpan();
        EXPECT_FLOAT_EQ(span.min, limits->left + r + limits->clearance);
        EXPECT_FLOAT_EQ(span.max, limits->right - r - limits->clearance);
        const Dropped d = DropWithFingerAt(static_cast<float>(x));
        EXPECT_NEAR(d.dropperX, std::clamp(static_cast<float>(x), span.min, span.max), 1.0f);
        ASSERT_TRUE(d.food);
        Frames(150);
        const engine::Vec3 at = d.food->GetTransform().Position();
        EXPECT_GT(at.x, limits->left);
        EXPECT_LT(at.x, limits->right);
        EXPECT_LT(at.y, 380.0f + 2 * r + 1) << "resting on the floor of the container";
        EXPECT_EQ(eng->Find("Lose Panel"), nullptr) << "the game goes on";
        TearDown();
    }
}

TEST_F(DropTest, ReleaseOverAButtonTaggedControlDropsNothing) {
    struct Case {
        const char* name;
        const char* tag;
        int expectedFoods;
    };
    for (const Case c : {Case{"tagged", "Button", 0}, Case{"untagged", "Untagged", 1}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine::GameObject& control = eng->CreateObject("Test Control");
        control.tag = c.tag;
        control.GetTransform().SetPosition({540, 900, 0});
        control.AddComponent<engine::Image>()->size = {200, 200};
        engine::LogCapture log;
        Tap(Screen(540, 900));
        EXPECT_EQ(FallingFoods(), c.expectedFoods);
        EXPECT_EQ(log.Contains("Clicked on UI"), c.expectedFoods == 0);
        TearDown();
    }
}

TEST_F(DropTest, ClickedOnUiIsSaidForTouchesOverAButtonNotForAPointerResting) {
    // Each physics step tests the pointer: while a finger is down over a button that says
    // "Clicked on UI"; once it is lifted the pointer still rests there, and nothing more is said.
    engine::GameObject& control = eng->CreateObject("Test Control");
    control.tag = "Button";
    control.GetTransform().SetPosition({540, 900, 0});
    control.AddComponent<engine::Image>()->size = {200, 200};
    engine::LogCapture log;
    eng->GetInput().PointerDown(0, Screen(540, 900));
    Frames(60);  // a second held: 50 steps
    const int held = log.Count("Clicked on UI");
    EXPECT_GE(held, 50);
    eng->GetInput().PointerUp(0);
    Frames(1);
    const int released = log.Count("Clicked on UI");
    EXPECT_GE(released, held);
    Frames(120);
    EXPECT_EQ(log.Count("Clicked on UI"), released);
    EXPECT_EQ(FallingFoods(), 0);
}

TEST_F(DropTest, PausedOrFrozenGameIgnoresTouches) {
    engine::GameObject* capsule = eng->Find("Capsule");
    const float x0 = capsule->GetTransform().Position().x;
    eng->GetTime().SetTimeScale(0.0);
    Tap(Screen(200, 900), 30);
    eng->GetTime().SetTimeScale(1.0);
    Frames(5);
    EXPECT_EQ(FallingFoods(), 0);
    EXPECT_EQ(capsule->GetTransform().Position().x, x0);
}

TEST_F(DropTest, FixedFamilyFirstContactReopensDroppingDuringCooling) {
    Tap(Screen(540, 1200));
    ASSERT_FALSE(drop->canDrop);
    engine::GameObject& food = eng->CreateObject("Fixed Tier 3");
    food.tag = "Food3";
    food.SetLayer(eng->NameToLayer("Food"));
    food.GetTransform().SetPosition({300, 420, 0});
    food.AddComponent<engine::Rigidbody2D>();
    food.AddComponent<engine::CircleCollider2D>()->SetRadius(30);
    food.AddComponent<grubtide::FixedTierController>(3);
    for (int i = 0; i < 30 && !drop->canDrop; ++i) {
        Frames(1);
    }
    EXPECT_TRUE(drop->canDrop);  // long before the 1.5 s cooling ends
}

// Re-opens dropping in every physics step, as a first contact of a fixed-tier food may do
// between the two steps of one frame.
class Reopener : public engine::Component {
public:
    engine::Ref<FoodDrop> drop;
    bool reopen = false;
    int steps = 0;
    void OnPhysicsStep() override {
        ++steps;
        if (drop && reopen) {
            drop->canDrop = true;
        }
    }
};

TEST_F(DropTest, AReleaseIsUsedOnceWhateverTheStepsOfItsFrame) {
    struct Case {
        const char* name;
        double frameSeconds;
        int framesBeforeRelease;  // frames to run from a frame boundary with no leftover step
        bool reopenEveryStep;
    };
    // At 60 fps frames 1, 7, 13... of a fresh clock run no step (SetUp ran two frames, so the
    // release lands in frame 13); at 25 fps every frame runs two.
    struct Expect {
        int stepsInReleaseFrame;
    };
    const Case cases[] = {
        {"release in a frame without a step still drops", 1.0 / 60.0, 10, false},
        {"two steps in the release frame drop once", 1.0 / 25.0, 2, true},
    };
    const Expect expects[] = {{0}, {2}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto* watcher = eng->CreateObject("Reopener").AddComponent<Reopener>();
        watcher->drop = drop;
        watcher->reopen = c.reopenEveryStep;
        eng->GetInput().PointerDown(0, Screen(540, 1000));
        for (int i = 0; i < c.framesBeforeRelease; ++i) {
            eng->Frame(c.frameSeconds);
        }
        eng->GetInput().PointerUp(0);
        const int stepsBefore = watcher->steps;
        eng->Frame(c.frameSeconds);
        EXPECT_EQ(watcher->steps - stepsBefore, expects[index++].stepsInReleaseFrame);
        for (int i = 0; i < 3; ++i) {
            eng->Frame(c.frameSeconds);
        }
        EXPECT_EQ(FallingFoods(), 1);
        TearDown();
    }
}

TEST_F(DropTest, DestroyFoodsRemovesAtMostFiveDistinctFoods) {
    // The three previews carry the layer "Food" and count among the candidates.
    for (int spawned : {0, 2, 8}) {
        SetUp();
        for (int i = 0; i < spawned; ++i) {
            Spawn("Food 1", 220.0f + 70.0f * static_cast<float>(i), 600);
        }
        Frames(1);
        const auto candidates = eng->FindAllInLayer(eng->NameToLayer("Food"));
        drop->DestroyFoods();
        int marked = 0;
        for (auto* o : candidates) {
            marked += o->IsDestroying() ? 1 : 0;
        }
        EXPECT_EQ(marked, std::min<int>(5, static_cast<int>(candidates.size()))) << spawned;
        TearDown();
    }
}

// The preview area shows what comes after the held food, also when an ability has put its
// item there; the drop point's dot stays behind the held food.
TEST_F(DropTest, TheNextBubbleShowsQueueEntryOneAndTheDotHidesBehindTheHeldFood) {
    auto* next = Get<engine::SpriteRenderer>("Next Preview");
    ASSERT_NE(next, nullptr);
    auto picturesOf = [&](const std::string& templ) {
        engine::GameObject* copy = Spawn(templ, 540, 1200);
        auto* sprite = copy->GetComponent<engine::SpriteRenderer>();
        std::pair<std::string, std::string> out{sprite->sprite, sprite->uprightSprite};
        eng->Destroy(*copy);
        return out;
    };
    EXPECT_EQ(std::pair(next->sprite, next->uprightSprite), picturesOf("Food 1"));
    drop->foodList[1] = {eng->GetContent()->FindTemplate("Bomb")};  // as the bomb ability does
    Frames(1);
    EXPECT_EQ(std::pair(next->sprite, next->uprightSprite), picturesOf("Bomb"));
    drop->foodList[1] = {eng->GetContent()->FindTemplate("Food 3")};
    Frames(1);
    EXPECT_EQ(std::pair(next->sprite, next->uprightSprite), picturesOf("Food 3"));

    auto* dot = Get<engine::SpriteRenderer>("Capsule");
    auto* held = drop->CurrentFirstFood()->GetComponent<engine::SpriteRenderer>();
    EXPECT_LT(dot->sortingOrder, held->sortingOrder);
}

TEST_F(DropTest, UnloadLogsStartAndCompletion) {
    engine::LogCapture log;
    drop->UnloadUnusedAssets();
    EXPECT_TRUE(log.Contains("Starting to unload unused assets."));
    EXPECT_FALSE(log.Contains("Unused assets unloaded successfully."));
    Frames(2);
    EXPECT_TRUE(log.Contains("Unused assets unloaded successfully."));
}

}  // namespace
