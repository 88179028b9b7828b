// The lose boundary and end panel, the lid and the height warning, in the shipped endless scene.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Haptics.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/AppSetup.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/flow/PauseMenu.h"
#include "game/loss/Bounds.h"
#include "game/loss/FoodDetection.h"
#include "game/loss/FoodHeightMarker.h"
#include "game/loss/OneWayColider.h"

using gametest::GameTest;
using grubtide::Bounds;
using grubtide::GameManager;

namespace {

constexpr const char* kKey = "High Score Test";
constexpr float kMid = 540.0f;
constexpr float kLidY = 1490.0f;        // inside the lid and the height-warning volume
constexpr float kContainerTopY = 1385;  // inside "Container Top" only

class LossTest : public GameTest {
protected:
    // Loads the endless scene, optionally with a stored high score, and runs its start.
    void Start(std::optional<int> stored = std::nullopt) {
        if (stored) {
            eng->GetSettings().SetInt(kKey, *stored);
        }
        Load("TestScene");
        bounds = Get<Bounds>("Bounds");
        score = Get<grubtide::Score>("ScoreHeading");
        gm = GameManager::instance.Get();
        ASSERT_NE(bounds, nullptr);
        ASSERT_NE(score, nullptr);
        ASSERT_NE(gm, nullptr);
        Frames(2);
    }
    std::string Label(std::string_view name) {
        // Labels of the end panel are found whether it shows or not.
        for (auto& o : eng->Objects()) {
            if (o->name == name) {
                return o->GetComponent<engine::Text>()->text;
            }
        }
        ADD_FAILURE() << "no label " << name;
        return {};
    }
    bool PanelShown() { return eng->Find("Lose Panel") != nullptr; }
    // A food held still wherever it is put (no gravity), so it can rest inside a trigger.
    engine::GameObject* Hover(const std::string& templ, float x, float y) {
        engine::GameObject* food = Spawn(templ, x, y);
        auto* body = food->GetComponent<engine::Rigidbody2D>();
        body->SetGravityScale(0.0f);
        body->SetVelocity({0.0f, 0.0f});
        return food;
    }
    // One frame of exactly one physics step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng->Frame(engine::Time::kFixedStep);
        }
    }
    Bounds* bounds = nullptr;
    grubtide::Score* score = nullptr;
    GameManager* gm = nullptr;
};

// ----- ShowPanel: storing and labels -----

TEST_F(LossTest, EndOfGameStoresOnlyAStrictlyHigherScoreAndFillsTheLabelsByMode) {
    struct Case {
        const char* name;
        bool heartsMode;
        std::optional<int> stored;  // before the scene loads
        int managerHighscore;       // after it loaded (it takes the stored value on load)
        int finalScore;
        int storedAfter;
        const char* newHighScore;  // label text after the end
        const char* panelBest;
        const char* ingameBest;
    };
    // Besides the boundary's labels the panel shows the run's score and cheers a record only.
    const Case cases[] = {
        {"first game", false, std::nullopt, 0, 120, 120, "New High Score:", "120", "120"},
        {"equal is not new", false, 120, 120, 120, 120, "", "120", "120"},
        {"lower, free mode shows stored", false, 200, 200, 80, 200, "", "200", "200"},
        // The manager's highscore is not raised within a run; the stored value still wins.
        {"never replaced by a lower one", false, 200, 0, 150, 200, "", "200", "200"},
        // The panel's best is the stored one from the start, so "kept" still reads right.
        {"hearts mode, lower: labels kept", true, 200, 200, 50, 200, "", "200", "200"},
        {"hearts mode, higher", true, 100, 100, 300, 300, "New High Score:", "300", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start(c.stored);
        gm->diableAd = c.heartsMode;
        gm->highscore = c.managerHighscore;
        score->score = c.finalScore;
        Frames(1);
        engine::LogCapture log;
        bounds->ShowPanel();
        EXPECT_EQ(eng->GetSettings().GetInt(kKey, -1), c.storedAfter);
        EXPECT_EQ(engine::Settings(prefDir, grubtide::GameIdentity().name).GetInt(kKey, -1),
                  c.storedAfter)
            << "saved to disk";
        EXPECT_EQ(Label("New High Score"), c.newHighScore);
        EXPECT_EQ(Label("Lose High Score"), c.panelBest);
        EXPECT_EQ(Label("Ingame High Score"), c.ingameBest);
        EXPECT_EQ(gm->highscore, c.managerHighscore) << "ShowPanel never raises it";
        // Frozen, shown, gate closed, paused; the score is the last line.
        EXPECT_TRUE(PanelShown());
        EXPECT_EQ(eng->GetTime().TimeScale(), 0.0);
        EXPECT_FALSE(bounds->canClick);
        EXPECT_TRUE(Get<grubtide::FoodDrop>("Capsule")->pauseMenu->isPaused);
        ASSERT_FALSE(log.Texts().empty());
        EXPECT_EQ(log.Texts().back(), std::to_string(c.finalScore));
        Frames(1);
        const bool record = std::string(c.newHighScore) == "New High Score:";
        EXPECT_EQ(Label("Lose Score"), std::to_string(c.finalScore));
        EXPECT_EQ(eng->Find("New Best Badge") != nullptr, record);
        EXPECT_EQ(eng->Find("Lose Best Caption") != nullptr, !record)
            << "\"Best\" gives way to the boundary's \"New High Score:\"";
    }
}

// After a continue the same run can end again: the panel shows the grown score; the badge
// cheers only for a score above the record the first game over stored, never for one equal
// to it, though the boundary's "New High Score:" text stays written.
TEST_F(LossTest, EndPanelFollowsTheRunAcrossAContinue) {
    struct Case {
        int gained;
        bool badge;
    } const cases[] = {{10, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gained);
        Start(500);
        score->score = 620;
        Frames(1);
        bounds->ShowPanel();
        Frames(1);
        ASSERT_NE(eng->Find("New Best Badge"), nullptr);
        bounds->Resume();
        score->score += c.gained;
        Frames(10);
        bounds->ShowPanel();
        Frames(1);
        const std::string final = std::to_string(620 + c.gained);
        EXPECT_EQ(Label("Lose Score"), final);
        EXPECT_EQ(Label("Lose High Score"), final);
        EXPECT_EQ(eng->Find("New Best Badge") != nullptr, c.badge);
        EXPECT_EQ(eng->Find("New High Score") != nullptr, c.badge);
        EXPECT_EQ(eng->Find("Lose Best Caption") != nullptr, !c.badge);
    }
}

// Free mode has no use for hearts: its end panel offers the free continue and no ad choices.
// Hearts mode offers the priced continue, the hearts and one choice per ad kind.
TEST_F(LossTest, EachModeShowsOnlyItsOwnEndPanelControls) {
    Start();
    const char* const heartsOnly[] = {"Lose Resume Button", "Hearts Label", "Watch Ad Button",
                                      "Rewarded Ad Button"};
    for (const bool heartsMode : {false, true, false}) {
        SCOPED_TRACE(heartsMode ? "hearts mode" : "free mode");
        gm->diableAd = heartsMode;
        bounds->ShowPanel();
        Frames(1);
        for (const char* name : heartsOnly) {
            EXPECT_EQ(eng->Find(name) != nullptr, heartsMode) << name;
        }
        EXPECT_EQ(eng->Find("Lose Continue Button") != nullptr, !heartsMode);
        bounds->HideLosePanel();
    }
}

// The short ad pays once per run: once spent it is greyed, since a tap would do nothing.
TEST_F(LossTest, TheShortAdChoiceGreysOnceItHasPaid) {
    Start();
    gm->diableAd = true;
    gm->livesTracker = 1;
    bounds->ShowPanel();
    Frames(1);
    auto* watch = Get<engine::Button>("Watch Ad Button");
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->interactable);
    gm->livesTracker = 0;
    Frames(1);
    EXPECT_FALSE(watch->interactable);
}

TEST_F(LossTest, InGameBestFollowsTheLargerOfStoredAndCurrent) {
    Start(500);
    EXPECT_EQ(Label("Ingame High Score"), "500");
    score->score = 499;
    Frames(1);
    EXPECT_EQ(Label("Ingame High Score"), "500");
    score->score = 640;
    Frames(1);
    EXPECT_EQ(Label("Ingame High Score"), "640");
}

TEST_F(LossTest, FoodsEnteringTheBoundaryEndTheGameWithTheirTierLine) {
    Start();
    struct Case {
        const char* templ;
        const char* line;
    };
    for (const Case& c : {Case{"Food 1", "You Lose"}, Case{"Food 4", "You Win"}}) {
        SCOPED_TRACE(c.templ);
        bounds->Resume();
        Frames(10);
        engine::LogCapture log;
        const int buzzes = eng->GetHaptics().Played();
        Spawn(c.templ, 540, -100);  // straight into the volume below the field
        FramesUntilStep();
        EXPECT_TRUE(PanelShown());
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(eng->GetHaptics().Played(), buzzes + 1) << "the end panel's buzz";
    }
    // Anything else is ignored.
    bounds->Resume();
    Frames(10);
    engine::GameObject& other = eng->CreateObject("Crate");
    other.GetTransform().SetPosition({540, -100, 0});
    other.AddComponent<engine::Rigidbody2D>();
    other.AddComponent<engine::BoxCollider2D>();
    FramesUntilStep();
    EXPECT_FALSE(PanelShown());
}

// ----- Resume -----

TEST_F(LossTest, ResumeSpendsAHeartOnlyInHeartsModeAndWaitsWithNoneLeft) {
    struct Case {
        const char* name;
        bool heartsMode;
        int hearts;
        bool continues;
        int heartsAfter;
        const char* heartsLabel;
        bool buttonAfter;  // the heart-priced continue button
    };
    const Case cases[] = {
        {"free mode is free", false, 0, true, 0, "keep", false},
        {"hearts mode spends one", true, 2, true, 1, "1", true},
        {"hearts mode, none left", true, 0, false, 0, "keep", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start();
        gm->diableAd = c.heartsMode;
        gm->hearts = c.hearts;
        for (auto& o : eng->Objects()) {
            if (o->name == "Hearts Label") {
                o->GetComponent<engine::Text>()->text = "keep";
            }
        }
        score->score = 40;
        Frames(1);
        bounds->ShowPanel();
        engine::LogCapture log;
        bounds->Resume();
        EXPECT_EQ(PanelShown(), !c.continues);
        EXPECT_EQ(eng->GetTime().TimeScale(), c.continues ? 1.0 : 0.0);
        EXPECT_EQ(gm->hearts, c.heartsAfter);
        EXPECT_EQ(Label("Hearts Label"), c.heartsLabel);
        EXPECT_EQ(Get<grubtide::FoodDrop>("Capsule")->pauseMenu->isPaused, !c.continues);
        EXPECT_EQ(bounds->resumeButton->interactable, c.buttonAfter);
        EXPECT_EQ(log.Texts().back(), "score: 40");
    }
}

TEST_F(LossTest, HeartsModeEnablesTheContinueButtonWhileHeartsRemain) {
    Start();
    EXPECT_FALSE(bounds->resumeButton->interactable) << "starts disabled";
    Frames(3);
    EXPECT_FALSE(bounds->resumeButton->interactable) << "free mode never enables it";
    gm->diableAd = true;
    gm->hearts = 1;
    Frames(1);
    EXPECT_TRUE(bounds->resumeButton->interactable);
    bounds->ShowPanel();
    bounds->Resume();  // the last heart
    EXPECT_EQ(gm->hearts, 0);
    bounds->ShowPanel();
    bounds->Resume();
    EXPECT_EQ(gm->hearts, 0) << "never below zero";
    EXPECT_FALSE(bounds->resumeButton->interactable);
    EXPECT_TRUE(PanelShown());
}

TEST_F(LossTest, AfterResumeTheGateStaysClosedForATenthOfASecondOfGameTime) {
    Start();
    auto* drop = Get<grubtide::FoodDrop>("Capsule");
    ASSERT_TRUE(drop->canDrop);
    bounds->ShowPanel();
    bounds->Resume();
    // A tap inside the tenth of a second neither aims nor drops.
    const engine::Vec3 dropper = eng->Find("Capsule")->GetTransform().Position();
    eng->GetInput().PointerDown(0, Screen(300, 1000));
    Frames(2);
    eng->GetInput().PointerUp(0);
    Frames(1);
    EXPECT_FALSE(bounds->canClick);
    EXPECT_EQ(eng->Find("Capsule")->GetTransform().Position().x, dropper.x);
    Frames(1);  // 4 frames: 0.067 s
    EXPECT_FALSE(bounds->canClick);
    Frames(3);  // 7 frames: past 0.1 s
    EXPECT_TRUE(bounds->canClick);
    int simulated = 0;
    for (auto* o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
        simulated += o->GetComponent<engine::Rigidbody2D>()->Simulated() ? 1 : 0;
    }
    EXPECT_EQ(simulated, 0) << "nothing was dropped";
}

TEST_F(LossTest, ContinueRemovesUpToFiveFoods) {
    struct Case {
        int spawned;
        int removed;
    };
    for (const Case& c : {Case{8, 5}, Case{2, 2}}) {
        SCOPED_TRACE(c.spawned);
        TearDown();
        SetUp();
        Start();
        // Only foods in play: the previews are put away while the panel shows.
        for (auto* preview : {Get<grubtide::FoodDrop>("Capsule")->CurrentFirstFood(),
                              Get<grubtide::FoodDrop>("Capsule")->CurrentThirdFood()}) {
            if (preview != nullptr) {
                eng->Destroy(*preview);
            }
        }
        if (auto* second = Get<grubtide::FoodDrop>("Capsule")->currentSecondFood.Get()) {
            eng->Destroy(*second);
        }
        Frames(1);
        std::vector<engine::GameObject*> foods;
        for (int i = 0; i < c.spawned; ++i) {
            foods.push_back(Hover("Food " + std::to_string(1 + i % 5), 220.0f + 60 * i, 600));
        }
        bounds->ShowPanel();
        bounds->Resume();
        int going = 0;
        for (auto* f : foods) {
            going += f->IsDestroying() ? 1 : 0;
        }
        EXPECT_EQ(going, c.removed);
    }
}

TEST_F(LossTest, AGameLostWhilePausedContinuesUnpausedWithThePausePanelClosed) {
    // Pausing leaves time running, so a food can end the game under the pause panel. Regression:
    // continuing then left the pause panel up and dropping closed for good.
    Start();
    auto* drop = Get<grubtide::FoodDrop>("Capsule");
    grubtide::PauseMenu* pause = drop->pauseMenu.Get();
    pause->PauseGame();
    Frames(5);
    bounds->ShowPanel();  // as a food entering the boundary would
    bounds->Resume();
    EXPECT_FALSE(pause->isPaused);
    EXPECT_FALSE(pause->PanelOpen());
    EXPECT_FALSE(pause->animator->GetBool("IsPaused")) << "the panel slides away";
    EXPECT_FALSE(bounds->canClick) << "the gate still waits its tenth of a second";
    Frames(8);
    EXPECT_TRUE(bounds->canClick);
    EXPECT_TRUE(drop->canDrop);
    const int drops = drop->Drops();
    const float x = eng->Find("Capsule")->GetTransform().Position().x;
    eng->GetInput().PointerDown(0, Screen(x, 1000));
    Frames(3);
    eng->GetInput().PointerUp(0);
    Frames(2);
    EXPECT_EQ(drop->Drops(), drops + 1) << "play goes on";
    Frames(30);
    EXPECT_TRUE(eng->GetUi().HitTest(Screen(540, 920)).empty()) << "nothing of the panel is left";
}

// ----- the lid -----

TEST_F(LossTest, LidEndsTheGameOnTheStepItsTimerReachesOneSecond) {
    Start();
    auto* lid = Get<grubtide::OneWayColider>("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(eng->Find("Lid")->GetComponent<engine::SpriteRenderer>()->color.a, 0.0f);
    EXPECT_FALSE(lid->animator->GetBool("Height Limit"));
    engine::GameObject* food = Hover("Food 1", kMid, kLidY);
    auto* collider = food->GetComponent<engine::Collider2D>();
    for (int i = 0; i < 5 && lid->TimerOf(*collider) == nullptr; ++i) {
        Step();
    }
    ASSERT_NE(lid->TimerOf(*collider), nullptr);  // the first stay: one step counted
    engine::LogCapture log;
    Step(48);  // 49 steps: 0.98 s
    EXPECT_FALSE(PanelShown());
    EXPECT_NEAR(lid->TimerOf(*collider)->seconds, 0.98f, 1e-4f);
    Step();  // the 50th
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(eng->GetTime().TimeScale(), 0.0);
    EXPECT_TRUE(lid->animator->GetBool("Height Limit"));
    EXPECT_EQ(log.Count("Game over - Height limit "), 1);
}

TEST_F(LossTest, NothingRestsOnAWallTopAndOnlyTheInsideIsUnderTheLid) {
    // Regression: a food dropped over a wall (finger at x 160, 170 or 920) settled on its top,
    // inside the lid's edge, and ended the game with an empty container; at 150 or 930 it stayed
    // perched outside for good. With the dropper let past the walls, every x: the food ends in
    // the container with the game going on, or falls outside, which ends it at the boundary as
    // ever; it never rests on a wall top, and the lid never ends the game.
    for (int x = 0; x <= 1080; x += 10) {
        SCOPED_TRACE("dropped at x " + std::to_string(x));
        TearDown();
        SetUp();
        Start();
        eng->Find("Capsule")->GetComponent<grubtide::DropperLimits>()->SetEnabled(false);
        const auto* left = eng->Find("Left Wall")->GetComponent<engine::BoxCollider2D>();
        const auto* right = eng->Find("Right Wall")->GetComponent<engine::BoxCollider2D>();
        const float leftOuter =
            left->GetTransform().Position().x - left->Size().x / 2;  // the walls' outer faces
        const float rightOuter = right->GetTransform().Position().x + right->Size().x / 2;
        const float wallTop = left->GetTransform().Position().y + left->Size().y / 2;
        engine::LogCapture log;
        const Dropped d = DropWithFingerAt(static_cast<float>(x));
        ASSERT_TRUE(d.food);
        const auto* collider = d.food->GetComponent<engine::Collider2D>();
        Frames(300);
        EXPECT_EQ(log.Count("Game over - Height limit "), 0);
        const engine::Vec3 at = d.food->GetTransform().Position();
        EXPECT_LT(at.y, wallTop) << "not on a wall top, at x " << at.x;
        const bool outside = at.x < leftOuter || at.x > rightOuter;
        EXPECT_EQ(PanelShown(), outside) << "food at x " << at.x << ", y " << at.y;
        if (outside) {
            EXPECT_EQ(log.Count("You Lose"), 1);
        }
        EXPECT_EQ(Get<grubtide::OneWayColider>("Lid")->TimerOf(*collider), nullptr);
    }
}

TEST_F(LossTest, LidTimersArePerColliderResetOnLeavingAndDroppedWithTheirCollider) {
    Start();
    auto* lid = Get<grubtide::OneWayColider>("Lid");
    engine::GameObject* a = Hover("Food 1", kMid - 150, kLidY);
    engine::GameObject* b = Hover("Food 2", kMid + 150, kLidY);
    auto* ca = a->GetComponent<engine::Collider2D>();
    const std::uint64_t idB = b->GetComponent<engine::Collider2D>()->ColliderId();
    Step(31);  // 30 stays each: 0.6 s apiece, 1.2 s together, and still playing
    EXPECT_FALSE(PanelShown());
    ASSERT_NE(lid->TimerOf(*ca), nullptr);
    EXPECT_NEAR(lid->TimerOf(*ca)->seconds, 0.6f, 1e-4f);

    // Leaving drops the timer and settles the food; coming back starts from zero.
    ASSERT_NE(a->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
    a->GetTransform().SetPosition({kMid - 150, 800, 0});
    Step();
    EXPECT_EQ(lid->TimerOf(*ca), nullptr);
    Frames(1);
    EXPECT_EQ(a->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
    a->GetTransform().SetPosition({kMid - 150, kLidY, 0});
    a->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 0});
    Step(3);
    ASSERT_NE(lid->TimerOf(*ca), nullptr);
    EXPECT_LT(lid->TimerOf(*ca)->seconds, 0.05f);

    // A destroyed food takes its timer with it.
    eng->Destroy(*b);
    Step(2);
    EXPECT_TRUE(std::none_of(lid->colliderTimers.begin(), lid->colliderTimers.end(),
                             [idB](const auto& t) { return t.colliderId == idB; }));
    EXPECT_EQ(lid->colliderTimers.size(), 1u);
}

TEST_F(LossTest, ContinueAfterALidGameOverTakesTheFoodsInTheLidBeforeTheRandomFive) {
    // Regression: the food resting in the lid could survive the random removal and end the game
    // again in the next step, a heart spent for nothing.
    Start();
    auto* lid = Get<grubtide::OneWayColider>("Lid");
    auto* drop = Get<grubtide::FoodDrop>("Capsule");
    std::vector<engine::Ref<engine::GameObject>> below;
    for (int i = 0; i < 8; ++i) {
        below.emplace_back(Hover("Food 1", 240.0f + 75 * i, 600));
    }
    const engine::Ref<engine::GameObject> inLid(Hover("Food 2", kMid, kLidY));
    for (int i = 0; i < 60 && !PanelShown(); ++i) {
        Step();
    }
    ASSERT_TRUE(PanelShown());
    ASSERT_FALSE(lid->colliderTimers.empty());
    // The previews are no part of this: already on their way out, the removal passes them by.
    for (auto* preview :
         {drop->CurrentFirstFood(), drop->CurrentThirdFood(), drop->currentSecondFood.Get()}) {
        if (preview != nullptr) {
            eng->Destroy(*preview);
        }
    }
    bounds->Resume();
    EXPECT_TRUE(inLid->IsDestroying());
    EXPECT_TRUE(lid->colliderTimers.empty()) << "the timers start again from 0";
    int going = 0;
    for (auto& f : below) {
        going += f->IsDestroying() ? 1 : 0;
    }
    EXPECT_EQ(going, 5) << "the random removal still takes five of the others";
    engine::LogCapture log;
    Step(80);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(log.Count("Game over - Height limit "), 0);
}

// ----- the height warning -----

TEST_F(LossTest, ItemCountAndTierSumsCountWhatEntersAndArmBombs) {
    Start();
    auto* detection = Get<grubtide::FoodDetection>("Container Top");
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* food = Hover("Food 4", 200.0f + 200 * i, 900);
        detection->OnTriggerEnter(*food->GetComponent<engine::Collider2D>());
    }
    EXPECT_EQ(detection->itemCount, 3);
    EXPECT_EQ(detection->Foods[3], 12);
    EXPECT_EQ(log.Count("Food4"), 3);
    EXPECT_TRUE(log.Contains("Sum: 12"));
    // A bomb has no food tag: it counts as an item and is armed.
    engine::GameObject& bomb = eng->CreateObject("Bomb");
    auto* controller = bomb.AddComponent<grubtide::Bomb_Controller>();
    auto* collider = bomb.AddComponent<engine::BoxCollider2D>();
    detection->OnTriggerEnter(*collider);
    EXPECT_TRUE(controller->canDetect);
    EXPECT_EQ(detection->itemCount, 4);
    EXPECT_EQ(detection->Foods[3], 12);
    EXPECT_TRUE(log.Contains("item count: 4"));
}

TEST_F(LossTest, GetAverageTruncatesAndClampsToTen) {
    Start();
    auto* detection = Get<grubtide::FoodDetection>("Container Top");
    struct Case {
        int itemCount;
        int sum;
        int average;
    };
    const Case cases[] = {{0, 9, 0}, {-2, 9, 0}, {2, 50, 10}, {2, 7, 3}, {3, 12, 4}, {5, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sum << " over " << c.itemCount);
        detection->itemCount = c.itemCount;
        detection->Foods = {};
        detection->Foods[2] = c.sum;
        engine::LogCapture log;
        EXPECT_EQ(detection->GetAverage(), c.average);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Average: " + std::to_string(c.average)});
    }
}

TEST_F(LossTest, OneFlashAtATimeWhileAFoodStaysAndItStopsWhenAFoodLeaves) {
    Start();
    auto* detection = Get<grubtide::FoodDetection>("Container Top");
    auto* sprite = eng->Find("Height Limit")->GetComponent<engine::SpriteRenderer>();
    const engine::Color before = sprite->color;
    engine::GameObject* food = Hover("Food 1", kMid, kContainerTopY);
    // One flash: half the interval down to 0 (it already is), then half up to 1. Routines
    // piling up, each restarting the way down, would hold the alpha near 0.
    const int interval = static_cast<int>(std::lround(detection->flashInterval * 60.0f));
    float highest = 0.0f;
    for (int i = 0; i < interval + interval / 20 + 10; ++i) {
        Frames(1);
        highest = std::max(highest, sprite->color.a);
        if (i == interval * 3 / 4) {
            EXPECT_NEAR(sprite->color.a, 0.5f, 0.1f) << "half way up";
        }
    }
    EXPECT_TRUE(detection->Flashing());
    EXPECT_GT(highest, 0.95f);
    EXPECT_EQ(sprite->color.r, before.r);
    EXPECT_EQ(sprite->color.g, before.g);
    // Leaving stops every flash and puts the alpha at minAlpha.
    food->GetTransform().SetPosition({kMid, 800, 0});
    FramesUntilStep();
    EXPECT_FALSE(detection->Flashing());
    EXPECT_EQ(sprite->color.a, detection->minAlpha);
    Frames(30);
    EXPECT_EQ(sprite->color.a, detection->minAlpha);
}

// One danger line: the lid's line sits where "Container Top" begins, its glow on it, and the
// glow shows within half a second of a food coming above the line, well before the lid's 1 s.
TEST_F(LossTest, TheDangerLineGlowsSoonAfterAFoodIsAboveIt) {
    Start();
    engine::GameObject* line = eng->Find("Lid Line");
    engine::GameObject* glow = eng->Find("Height Limit");
    engine::GameObject* top = eng->Find("Container Top");
    ASSERT_TRUE(line != nullptr && glow != nullptr && top != nullptr);
    const float bottom = top->GetTransform().Position().y -
                         top->GetComponent<engine::BoxCollider2D>()->Size().y / 2.0f;
    EXPECT_NEAR(line->GetTransform().Position().y, bottom, 0.5f);
    EXPECT_NEAR(glow->GetTransform().Position().y, bottom, 0.5f);
    auto* sprite = glow->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sprite->color.a, 0.0f) << "calm while nothing is above it";
    Hover("Food 2", kMid, kContainerTopY);
    Frames(30);
    EXPECT_GT(sprite->color.a, 0.4f);
}

TEST_F(LossTest, MarkerFlashesOnceInTheWarningVolumeAndGoesWhenItsFoodSettles) {
    Start();
    engine::GameObject* food = Hover("Food 2", kMid, kLidY);
    auto* marker = food->GetComponent<grubtide::FoodHeightMarker>();
    ASSERT_NE(marker, nullptr);
    Step(20);
    EXPECT_TRUE(marker->Flashing());
    food->GetTransform().SetPosition({kMid, 800, 0});
    Step(2);
    Frames(1);
    EXPECT_EQ(food->GetComponent<grubtide::FoodHeightMarker>(), nullptr);
    EXPECT_FALSE(PanelShown());
}

// ----- modality -----

TEST_F(LossTest, EndPanelCoversThePauseButtonSoATapThereCannotPause) {
    Start();
    bounds->ShowPanel();
    Frames(1);
    const engine::Vec3 pause = eng->Find("PauseBtn")->GetTransform().Position();
    const engine::Vec2 at = Screen(pause.x, pause.y);
    const auto hits = eng->GetUi().HitTest(at);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().object->name, "Lose Panel");
    eng->GetInput().PointerDown(0, at);
    Frames(2);
    eng->GetInput().PointerUp(0);
    Frames(2);
    EXPECT_EQ(eng->Find("Pause Panel"), nullptr) << "the pause panel stays hidden";
    EXPECT_EQ(eng->GetTime().TimeScale(), 0.0);
}

}  // namespace
