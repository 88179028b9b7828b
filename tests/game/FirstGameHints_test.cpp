// A player's first game teaches: the hand until the first drop, the merge line at the first
// merge, remembered in the preferences; "How to play" on the pause panel shows them again; one
// tap on the tier strip shows the whole chain during play.
#include <string>

#include "GameFixture.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/FirstGameHints.h"
#include "game/flow/PauseMenu.h"

using gametest::GameTest;
using grubtide::FirstGameHints;

namespace {

const struct {
    const char* scene;
    const char* suffix;
} kPlayScenes[] = {{"TestScene", ""}, {"TestScene 1", "p"}, {"TestScene 2", "b"}};

class FirstGameHintsTest : public GameTest {
protected:
    void Play(const std::string& scene) {
        Load(scene);
        Frames(3);
        drop = Get<grubtide::FoodDrop>("Capsule");
        ASSERT_NE(drop, nullptr);
    }
    bool Shown(const char* hint) { return eng->Find(hint) != nullptr; }
    // A finger's tap at a screen point.
    void Tap(engine::Vec2 screen) {
        eng->GetInput().PointerDown(0, screen);
        Frames(1);
        eng->GetInput().PointerUp(0);
        Frames(2);
    }
    void DropOnce() {
        const int before = drop->Drops();
        Tap({540, 900});
        ASSERT_EQ(drop->Drops(), before + 1);
    }
    // Two tier-1 foods of the scene's family touching on the floor: they merge.
    void Merge(const std::string& suffix) {
        Spawn("Food 1" + suffix, 516, 600);
        Spawn("Food 1" + suffix, 563, 600);
        Frames(40);
    }
    int Pref(const char* key) { return eng->GetPreferences().GetInt(key, 0); }

    grubtide::FoodDrop* drop = nullptr;
};

TEST_F(FirstGameHintsTest, TheFirstGameTeachesOnceAndThePreferencesRememberIt) {
    for (const auto& s : kPlayScenes) {
        SCOPED_TRACE(s.scene);
        TearDown();  // a new player: fresh preferences
        SetUp();
        Play(s.scene);
        EXPECT_TRUE(Shown("Drop Hint"));
        EXPECT_EQ(Get<engine::Text>("Drop Hint Caption Text")->text, "Drag to aim, lift to drop");
        EXPECT_FALSE(Shown("Merge Hint"));
        Frames(120);
        EXPECT_TRUE(Shown("Drop Hint")) << "until the first drop, however long it takes";
        DropOnce();
        EXPECT_FALSE(Shown("Drop Hint"));
        EXPECT_EQ(Pref(FirstGameHints::kTaughtDropKey), 1);

        Merge(s.suffix);
        ASSERT_TRUE(Shown("Merge Hint")) << "at the first merge";
        EXPECT_EQ(Get<engine::Text>("Merge Hint Line Text")->text,
                  "Two of a kind merge into the next one up!");
        EXPECT_EQ(Pref(FirstGameHints::kTaughtMergeKey), 1);
        Frames(4 * 60);
        EXPECT_FALSE(Shown("Merge Hint")) << "a few seconds, then it goes";
        // Remembered with the preferences, never with the high scores.
        EXPECT_FALSE(eng->GetSettings().Has(FirstGameHints::kTaughtDropKey));
        EXPECT_FALSE(eng->GetSettings().Has(FirstGameHints::kTaughtMergeKey));

        Restart();  // the next start of the app: no more teaching
        Play(s.scene);
        EXPECT_FALSE(Shown("Drop Hint"));
        Merge(s.suffix);
        EXPECT_FALSE(Shown("Merge Hint"));
    }
}

TEST_F(FirstGameHintsTest, AFirstGameLeftBeforeItsFirstMergeStillTeachesTheMerge) {
    Play("TestScene");
    DropOnce();
    Restart();
    Play("TestScene");
    EXPECT_FALSE(Shown("Drop Hint")) << "the drop was taught";
    Merge("");
    EXPECT_TRUE(Shown("Merge Hint")) << "the merge was not, yet";
}

TEST_F(FirstGameHintsTest, HowToPlayOnThePausePanelShowsTheHintsAgain) {
    (void)eng->GetPreferences().SetInt(FirstGameHints::kTaughtDropKey, 1);
    (void)eng->GetPreferences().SetInt(FirstGameHints::kTaughtMergeKey, 1);
    Play("TestScene");
    ASSERT_FALSE(Shown("Drop Hint"));
    ASSERT_TRUE(Get<engine::Button>("PauseBtn")->Click());
    Frames(30);  // the panel slides in
    ASSERT_NE(Get<engine::Button>("How To Play Button"), nullptr);
    ASSERT_TRUE(Get<engine::Button>("How To Play Button")->Click());
    Frames(10);
    EXPECT_FALSE(drop->pauseMenu->isPaused) << "back in the game";
    EXPECT_TRUE(Shown("Drop Hint"));
    DropOnce();
    EXPECT_FALSE(Shown("Drop Hint"));
    Merge("");
    EXPECT_TRUE(Shown("Merge Hint"));
    EXPECT_EQ(Pref(FirstGameHints::kTaughtDropKey), 1);
    EXPECT_EQ(Pref(FirstGameHints::kTaughtMergeKey), 1);
}

TEST_F(FirstGameHintsTest, OneTapOnTheTierStripShowsTheWholeChainDuringPlay) {
    for (const auto& s : kPlayScenes) {
        SCOPED_TRACE(s.scene);
        TearDown();
        SetUp();
        Play(s.scene);
        engine::GameObject* strip = eng->Find("Tier Strip");
        ASSERT_NE(strip, nullptr);
        const engine::Vec3 at = strip->GetTransform().Position();
        EXPECT_FALSE(Shown("Chain Card"));
        Tap(Screen(at.x + 100, at.y));  // a finger on the strip, over tier 3 or so
        ASSERT_TRUE(Shown("Chain Card"));
        for (int tier = 1; tier <= 11; ++tier) {
            auto* picture = Get<engine::Image>("Chain Chart Tier " + std::to_string(tier));
            ASSERT_NE(picture, nullptr) << tier;
            EXPECT_EQ(picture->sprite, "food_" + std::to_string(tier) + s.suffix);
        }
        EXPECT_EQ(drop->Drops(), 0) << "a tap on the strip drops nothing";
        const engine::Vec3 card = eng->Find("Chain Card")->GetTransform().Position();
        Tap(Screen(card.x, card.y));  // a tap on the card puts it away
        EXPECT_FALSE(Shown("Chain Card"));
        EXPECT_EQ(drop->Drops(), 0);
        Tap(Screen(at.x, at.y));
        Tap(Screen(at.x, at.y));  // and the strip toggles it
        EXPECT_FALSE(Shown("Chain Card"));
    }
}

}  // namespace
