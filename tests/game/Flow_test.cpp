// The game manager, the menu, pause and retry, the speech line, mute and the frame-rate limit.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/AppSetup.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/AudioManager.h"
#include "game/flow/DesktopOnly.h"
#include "game/flow/DeveloperOnly.h"
#include "game/flow/FPSLimiter.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenu.h"
#include "game/flow/MuteAudio.h"
#include "game/flow/MuteManager.h"
#include "game/flow/PauseMenu.h"
#include "game/flow/TannieSpeech.h"
#include "game/loss/Bounds.h"

using gametest::GameTest;
using grubtide::GameManager;

namespace {

// Plays the shipped scenes through a running engine and checks what the player would see, hear and
// find stored. A test usually loads a scene, runs some frames so that its components start,
// presses buttons by name, then reads back component state, captured log lines or the settings.
// The game manager and the mute manager outlive scene loads, so hearts, high score and mute carry
// from one scene to the next. Loops whose cases must not inherit that state call TearDown and
// SetUp between them, and component pointers are fetched again after a load.
class FlowTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        grubtide::MuteManager::isMuted = false;  // class-wide: no test leaks it to the next
    }
    void TearDown() override {
        grubtide::MuteManager::isMuted = false;
        GameTest::TearDown();
    }
    // Presses through the Button component without a pointer, so it does not notice a panel lying
    // on top; the script test covers that. The object must be active for Find to see it. A failed
    // ASSERT leaves this helper, not the calling test.
    void Click(std::string_view button) {
        engine::GameObject* o = eng->Find(button);
        ASSERT_NE(o, nullptr) << button;
        ASSERT_TRUE(o->GetComponent<engine::Button>()->Click()) << button;
    }
    // Walks the whole object list because Find does not return hidden objects, and several labels
    // read here sit on hidden panels. Objects being destroyed are passed over, so a label of the
    // same name on its way out is not taken for the live one.
    engine::Text* AnyText(std::string_view name) {
        for (auto& o : eng->Objects()) {
            if (o->name == name && !o->IsDestroying()) {
                return o->GetComponent<engine::Text>();
            }
        }
        return nullptr;
    }
    // Counts hidden objects too. A duplicate already marked for destruction does not count, so 1
    // means that a single copy stays.
    int Alive(std::string_view name) {
        int n = 0;
        for (auto& o : eng->Objects()) {
            n += (o->name == name && !o->IsDestroying()) ? 1 : 0;
        }
        return n;
    }
    // Goes through the capsule's reference, which also works while the pause panel is hidden. It
    // needs a play scene to be loaded.
    grubtide::PauseMenu* Pause() { return Get<grubtide::FoodDrop>("Capsule")->pauseMenu.Get(); }
};

// ----- game manager -----

TEST_F(FlowTest, LoseHeartNeverGoesBelowZeroAndOnlyActsInHeartsMode) {
    // One call of LoseHeart: the mode and hearts before it, then the hearts, the label text and
    // whether the "All hearts lost" line is logged.
    struct Case {
        bool heartsMode;
        int hearts;
        int heartsAfter;
        const char* label;
        bool allLost;
    };
    // Spending the last heart (1 to 0) writes "0" without the "All hearts lost" line; that line
    // comes when the call finds 0 already. In free mode 2 hearts stay 2 and the label is not
    // written.
    const Case cases[] = {{true, 1, 0, "0", false},
                          {true, 0, 0, "0", true},
                          {true, 3, 2, "2", false},
                          {false, 2, 2, "untouched", false}};
    Load("TestScene");
    GameManager* gm = GameManager::instance.Get();
    ASSERT_NE(gm, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heartsMode << " " << c.hearts);
        // True here means hearts mode, false free mode; the name of the field does not say so.
        gm->diableAd = c.heartsMode;
        gm->hearts = c.hearts;
        // A marker no count can equal. No frame runs before the check, so the label holds just
        // what LoseHeart itself wrote.
        AnyText("Hearts Label")->text = "untouched";
        engine::LogCapture log;
        gm->LoseHeart();
        EXPECT_EQ(gm->hearts, c.heartsAfter);
        EXPECT_EQ(AnyText("Hearts Label")->text, c.label);
        EXPECT_EQ(log.Contains("All hearts lost"), c.allLost);
    }
    // The last case left 2 hearts, so the two AddHeart checks start from there: 2 stays 2 in free
    // mode, then becomes 3 in hearts mode.
    gm->diableAd = false;
    gm->AddHeart();
    EXPECT_EQ(gm->hearts, 2) << "AddHeart does nothing in free mode";
    gm->diableAd = true;
    gm->AddHeart();
    EXPECT_EQ(gm->hearts, 3);
}

// A retry must not show the count the scene was saved with ("3" while the player holds 2), and
// a heart that an ad pays shows at once, not only when the next heart is spent.
// The end panel's count, the top bar's during play and the menu's (those two in hearts mode
// only, where hearts buy a continue) all follow the game manager's hearts.
TEST_F(FlowTest, HeartsLabelShowsTheManagersHeartsOnLoadAndWheneverTheyChange) {
    Load("TestScene");
    GameManager* gm = GameManager::instance.Get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(eng->Find("Play Hearts"), nullptr) << "free mode: no hearts in the top bar";
    // Set on the manager before the reload: it survives the load, so the new scene's labels start
    // from this mode and count.
    gm->diableAd = true;
    gm->hearts = 2;
    (void)eng->LoadScene("TestScene");  // the end panel's retry
    Frames(1);
    ASSERT_NE(AnyText("Hearts Label"), nullptr);
    EXPECT_EQ(AnyText("Hearts Label")->text, "2") << "as the scene loads, panel still hidden";
    ASSERT_NE(eng->Find("Play Hearts"), nullptr) << "hearts mode: in the top bar during play";
    EXPECT_EQ(AnyText("Play Hearts Label")->text, "2");
    Get<grubtide::Bounds>("Bounds")->ShowPanel();
    Frames(1);
    EXPECT_EQ(AnyText("Hearts Label")->text, "2");
    // Changes the field directly, past AddHeart and LoseHeart, so the label has to follow the
    // value itself and not a call that writes it.
    gm->hearts += 1;  // what a watched ad does
    Frames(1);
    EXPECT_EQ(AnyText("Hearts Label")->text, "3");
    gm->LoseHeart();
    Frames(1);
    EXPECT_EQ(AnyText("Hearts Label")->text, "2");
    EXPECT_EQ(AnyText("Play Hearts Label")->text, "2");
    Load("MenuScene");
    Frames(1);
    ASSERT_NE(eng->Find("Menu Hearts"), nullptr) << "and on the menu";
    EXPECT_EQ(AnyText("Menu Hearts Label")->text, "2");
}

TEST_F(FlowTest, CloseActionsStoreOnlyABeatenScoreAndNeverALowerOne) {
    // Sets the stored record and the manager's copy of it apart. An empty optional means that the
    // key is absent, which is not the same as a stored 0.
    struct Case {
        const char* name;
        std::optional<int> stored;
        int managerHighscore;
        int finalScore;
        std::optional<int> storedAfter;
    };
    const Case cases[] = {
        {"first score", std::nullopt, 0, 50, 50},
        {"equal writes nothing", 50, 50, 50, 50},
        {"higher", 50, 50, 70, 70},
        {"lower than stored, manager behind", 200, 0, 100, 200},
        {"nothing scored", std::nullopt, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine and settings per case; otherwise the 200 stored by one case would still
        // be there for the next, which expects no key.
        TearDown();
        SetUp();
        if (c.stored) {
            eng->GetSettings().SetInt("High Score Test", *c.stored);
        }
        Load("TestScene");
        Frames(1);
        GameManager* gm = GameManager::instance.Get();
        // A manager that loads first in a play scene takes the stored record, 200 in the fourth
        // case. Overwriting its copy after the load lets the test hold 0 there, so a score of 100
        // beats the copy but not the store, and 200 must remain.
        gm->highscore = c.managerHighscore;
        Get<grubtide::Score>("ScoreHeading")->score = c.finalScore;
        engine::LogCapture log;
        gm->PerformGameCloseActions();
        // A second Settings over the same directory reads what has reached the disk, not what the
        // engine still holds in memory.
        engine::Settings onDisk(prefDir, grubtide::GameIdentity().name);
        EXPECT_EQ(onDisk.Has("High Score Test"), c.storedAfter.has_value());
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(onDisk.GetInt("High Score Test", -1), c.storedAfter.value_or(-1));
        // The one line logged carries the record after the close actions: 70 for the higher score,
        // 200 where 100 was too low, 0 where nothing is stored.
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"High Score: " +
                                                        std::to_string(c.storedAfter.value_or(0))});
        // The manager's own copy is left alone even when a new record is written: in the "higher"
        // case it stays 50 while the disk has 70.
        EXPECT_EQ(gm->highscore, c.managerHighscore);
    }
}

TEST_F(FlowTest, CloseActionsNeverUseTheScoreOfASceneThatHasGone) {
    Load("TestScene");
    Frames(1);
    GameManager* gm = GameManager::instance.Get();
    Get<grubtide::Score>("ScoreHeading")->score = 900;
    // The next mode loads; the manager still points at the old score until the new one starts.
    Load("TestScene 1");
    gm->PerformGameCloseActions();
    // Each mode has its own key, so both are checked: the 900 may land neither under the new
    // scene's key nor under that of the scene it was scored in.
    EXPECT_FALSE(eng->GetSettings().Has("High Score Test1"));
    EXPECT_FALSE(eng->GetSettings().Has("High Score Test"));
    // In the menu there is no key at all: quitting there writes nothing.
    Load("MenuScene");
    // Capturing starts after the load, because the log is compared as a complete list and must
    // hold the shutdown's lines alone.
    engine::LogCapture log;
    // Shutting down runs the close actions too: the record line comes first, then the quit line.
    eng->Shutdown();
    EXPECT_TRUE(eng->GetSettings().Values().empty());
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"High Score: 0", "game quited"}));
}

TEST_F(FlowTest, SingleInstancesSurviveLoadsAndLaterCopiesGo) {
    // Bait for the loop below: a manager that read its record again on entering TestScene would
    // show 40 instead of 0.
    eng->GetSettings().SetInt("High Score Test", 40);
    Load("MenuScene");
    Frames(1);
    GameManager* gm = GameManager::instance.Get();
    grubtide::MuteManager* mm = grubtide::MuteManager::Instance.Get();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(mm, nullptr);
    EXPECT_TRUE(gm->Enabled()) << "switched on by its enabler";
    EXPECT_EQ(gm->highscore, 0) << "the menu has no key";
    gm->hearts = 7;
    // Every one of these scenes brings a GameManager of its own, so each load puts a second copy
    // beside the survivor; the pointer and the count together show that the newcomer went.
    for (const char* scene : {"TestScene", "TestScene 1", "MenuScene", "TestScene 2"}) {
        SCOPED_TRACE(scene);
        Load(scene);
        Frames(2);
        EXPECT_EQ(GameManager::instance.Get(), gm);
        EXPECT_EQ(grubtide::MuteManager::Instance.Get(), mm);
        EXPECT_EQ(Alive("GameManager"), 1);
        EXPECT_LE(Alive("MuteManager"), 1);
        EXPECT_EQ(gm->hearts, 7);
        EXPECT_EQ(gm->highscore, 0) << "not reloaded per play scene";
    }
    // Scores register with the surviving manager.
    EXPECT_EQ(gm->score.Get(), Get<grubtide::Score>("ScoreHeading"));
}

TEST_F(FlowTest, EverySceneLoadsItsGameManagerFirstAndSwitchesItOn) {
    for (const char* scene : {"MenuScene", "TestScene", "TestScene 1", "TestScene 2"}) {
        SCOPED_TRACE(scene);
        // Without a fresh engine the first scene's manager would survive, and the later scenes
        // would be judged by it instead of by their own.
        TearDown();
        SetUp();
        Load(scene);
        ASSERT_FALSE(eng->Objects().empty());
        EXPECT_EQ(eng->Objects().front()->name, "GameManager");
        EXPECT_TRUE(GameManager::instance->Enabled());
        EXPECT_FALSE(GameManager::instance->diableAd) << "free mode ships";
    }
}

TEST_F(FlowTest, AManagerLoadingFirstInAPlaySceneTakesItsStoredHighScore) {
    // The key belongs to "TestScene 1", so 75 shows that the manager picked the record of the
    // scene it loaded in. One that starts in the menu has no key and holds 0.
    eng->GetSettings().SetInt("High Score Test1", 75);
    Load("TestScene 1");
    EXPECT_EQ(GameManager::instance->highscore, 75);
}

// ----- menu -----

TEST_F(FlowTest, MenuButtonsLoadTheirModesScenes) {
    // A null line means that the button loads the named scene. Otherwise the press logs that line,
    // closes the play panel and stays in the menu.
    struct Case {
        const char* button;
        const char* scene;
        const char* line;  // logged instead of loading
    };
    const Case cases[] = {
        {"Endless Button", "TestScene", nullptr},
        {"Pizza Button", "TestScene 1", nullptr},
        {"Braai Button", "TestScene 2", nullptr},
        {"Timer Button", "MenuScene", "Timer Scene load here... MainMenu script"},
        {"Obstacle Button", "MenuScene", "Obstacle Scene load here... MainMenu script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Load("MenuScene");
        EXPECT_EQ(eng->ActiveScene().buildIndex, 0);
        EXPECT_EQ(eng->Find("Play Panel"), nullptr);
        Click("Play Button");
        ASSERT_NE(eng->Find("Play Panel"), nullptr);
        engine::LogCapture log;
        Click(c.button);
        Frames(1);
        EXPECT_EQ(eng->ActiveScene().name, c.scene);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.Contains(c.line));
            EXPECT_EQ(eng->Find("Play Panel"), nullptr) << "the play panel is hidden";
        }
    }
}

TEST_F(FlowTest, MenuPanelsOpenAndCloseAndQuitAsksToClose) {
    Load("MenuScene");
    Click("Play Button");
    {
        engine::LogCapture log;
        Click("Close Play Button");
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{"hide panel pressed...before",
                                                         "hide panel pressed...after"}));
        EXPECT_EQ(eng->Find("Play Panel"), nullptr);
    }
    {
        engine::LogCapture log;
        // Called directly because the close button went away with its panel and Click could not
        // find it. Hiding a panel that is already hidden logs a single error and changes nothing
        // else checked here.
        Get<grubtide::MainMenu>("MainMenu")->HidePlayPanel();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, "Hide Play Panel not working");
    }
    Click("Credits Button");
    EXPECT_NE(eng->Find("Credits Panel"), nullptr);
    Click("Close Credits Button");
    EXPECT_EQ(eng->Find("Credits Panel"), nullptr);
    EXPECT_FALSE(eng->QuitRequested());
    // Quitting only raises a request that can be read afterwards; the engine is still running when
    // the test looks.
    Click("Quit Button");
    EXPECT_TRUE(eng->QuitRequested());
}

// Where the browser build hides Quit, Credits takes its place: a tap on either spot opens the
// credits, and no gap is left.
// The test panel ("Post 100", the banner buttons) is for developers: behind the credits only
// with the developer tools on, never for a player's tap.
TEST_F(FlowTest, TheTestPanelOpensOnlyWithTheDeveloperTools) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer tools" : "a player's game");
        // Set before the menu loads, so that the new scene's components can find it when they
        // start. The second pass replaces the first one's value.
        eng->SetService(
            std::make_shared<grubtide::DeveloperTools>(grubtide::DeveloperTools{developer}));
        Load("MenuScene");
        Frames(1);
        Click("Credits Button");
        // Compares presence with the flag, so the button must be there with the tools on and
        // absent with them off.
        EXPECT_EQ(eng->Find("Test Tools Button") != nullptr, developer);
        if (developer) {
            Click("Test Tools Button");
            EXPECT_NE(eng->Find("Post Score Button"), nullptr);
        }
    }
}

TEST_F(FlowTest, AHiddenDesktopOnlyControlLeavesItsPlaceToItsNeighbour) {
    Load("MenuScene");
    // Names the first button among the hits at a screen point. Hits that are not buttons, such as
    // a label or a backdrop, are skipped; an empty string means that no button is there.
    const auto buttonAt = [&](float x, float y) -> std::string {
        for (const engine::UiHit& hit : eng->GetUi().HitTest({x, y})) {
            if (hit.object->GetComponent<engine::Button>() != nullptr) {
                return hit.object->name;
            }
        }
        return "";
    };
    // Both places are read before Quit hides: Find would return null for it afterwards, and the
    // checks need the old spots, not the new layout.
    const engine::Vec3 credits = eng->Find("Credits Button")->GetTransform().Position();
    const engine::Vec3 quit = eng->Find("Quit Button")->GetTransform().Position();
    // Object positions count y upwards while the hit test counts it down from the top, so the
    // height has to be turned over.
    const float y = engine::kFieldHeight - quit.y;
    ASSERT_EQ(buttonAt(quit.x + 150, y), "Quit Button");
    Get<grubtide::DesktopOnly>("Quit Button")->Hide();
    EXPECT_EQ(eng->Find("Quit Button"), nullptr);
    // The points run from the left part of Credits, over the gap between the two, to the right
    // part of Quit, the same spot that belonged to Quit above.
    for (const float x : {credits.x - 150, (credits.x + quit.x) / 2, quit.x, quit.x + 150}) {
        EXPECT_EQ(buttonAt(x, y), "Credits Button") << x;
    }
    // Credits may grow over Quit's place but not past it: 150 to the right still hits, 250 does
    // not.
    EXPECT_EQ(buttonAt(quit.x + 250, y), "");
    Click("Credits Button");
    EXPECT_NE(eng->Find("Credits Panel"), nullptr);
}

// ----- pause, retry, speech -----

TEST_F(FlowTest, PausingTwiceShowsALineEachTimeAndStopsInputButNotTime) {
    Load("TestScene");
    Frames(2);
    grubtide::PauseMenu* pause = Pause();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(eng->Find("Pause Panel"), nullptr) << "hidden on start";
    Click("PauseBtn");
    engine::Text* line = AnyText("Tannie Speech");
    auto* tannie = line->GetGameObject().GetComponent<grubtide::TannieSpeech>();
    ASSERT_FALSE(tannie->speeches.empty());
    // The click above has already paused the game, so both calls here pause a paused game and must
    // still pick a line and keep every gate shut.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Emptied first, so the line from the previous pause cannot pass for a new one.
        line->text.clear();
        pause->PauseGame();
        EXPECT_NE(std::find(tannie->speeches.begin(), tannie->speeches.end(), line->text),
                  tannie->speeches.end());
        // The index kept in random must be that of the line shown.
        EXPECT_EQ(line->text, tannie->speeches[static_cast<size_t>(tannie->random)]);
        EXPECT_TRUE(pause->isPaused);
        EXPECT_FALSE(Get<grubtide::FoodDrop>("Capsule")->canDrop);
        EXPECT_FALSE(Get<grubtide::Bounds>("Bounds")->canClick);
        EXPECT_NE(eng->Find("Pause Panel"), nullptr);
        EXPECT_TRUE(pause->animator->GetBool("IsPaused"));
        // Pausing works through canDrop and canClick; the clock keeps running, which the panel's
        // slide and the delay after resuming rely on.
        EXPECT_EQ(eng->GetTime().TimeScale(), 1.0);
    }
    // Resume: the gate at once, dropping a tenth of a second later, time scale 1 regardless.
    eng->GetTime().SetTimeScale(0.0);
    // Time was stopped just before, so the scale of 1 below has to come from resuming and not from
    // the state before it.
    Click("Pause Resume Button");
    EXPECT_FALSE(pause->isPaused);
    EXPECT_TRUE(Get<grubtide::Bounds>("Bounds")->canClick);
    EXPECT_EQ(eng->GetTime().TimeScale(), 1.0);
    EXPECT_FALSE(pause->animator->GetBool("IsPaused"));
    // At sixty frames a second a tenth of a second is 6 frames: after 4 dropping is still blocked,
    // after 4 + 3 = 7 it is allowed. The delay keeps the tap on Resume from dropping a food.
    Frames(4);
    EXPECT_FALSE(Get<grubtide::FoodDrop>("Capsule")->canDrop);
    Frames(3);
    EXPECT_TRUE(Get<grubtide::FoodDrop>("Capsule")->canDrop);
    // The panel slides out of reach: nothing of it is under the finger any more.
    Frames(30);
    EXPECT_TRUE(eng->GetUi().HitTest(Screen(540, 920)).empty());
}

// A script plays as a finger does: the pause panel's Resume, slid away but still active, cannot
// be pressed through the end panel (it would start time again), nor Play under the settings.
TEST_F(FlowTest, AScriptedClickPressesOnlyWhatAFingerCouldPress) {
    Load("TestScene");
    Frames(2);
    engine::LogCapture log;
    // Script frames count from the start of each run. Resuming at 30 of 90 leaves the panel time
    // to slide away before the end panel comes up.
    RunScript("1 click PauseBtn\n30 click Pause Resume Button\n", 90);
    ASSERT_FALSE(Pause()->isPaused);
    // Showing the end panel stops time and sets the paused flag; a Resume press that got through
    // would undo both.
    Get<grubtide::Bounds>("Bounds")->ShowPanel();
    RunScript("60 click Pause Resume Button\n", 70);
    EXPECT_EQ(eng->GetTime().TimeScale(), 0.0) << "the game stays over";
    EXPECT_TRUE(Pause()->isPaused);
    // The log counts frames from the engine's start: 2 + 90 from the steps above, then 60 in this
    // script, makes 152. Changing an earlier frame count changes this text.
    EXPECT_TRUE(
        log.Contains("Script line 1 (frame 152): click \"Pause Resume Button\": refused, "
                     "a finger could not press it: its centre (540, -2460) is off the "
                     "screen"))
        << ::testing::PrintToString(log.Texts());

    Load("MenuScene");
    Frames(2);
    RunScript("1 click Settings Button\n30 click Play Button\n", 40);
    EXPECT_EQ(eng->Find("Play Panel"), nullptr) << "Play lies under the settings panel";
    EXPECT_TRUE(
        log.Contains("Script line 2 (frame 194): click \"Play Button\": refused, a finger "
                     "could not press it: a tap at its centre (540, 400) lands on "
                     "\"Settings Panel\""))
        << ::testing::PrintToString(log.Texts());
}

// Restart on the pause panel wipes the run, so it asks first: "Keep playing" (or the back key)
// leaves the game paused as it was; only "Restart" starts it again.
TEST_F(FlowTest, PauseRestartAsksBeforeItWipesTheRun) {
    Load("TestScene");
    Frames(1);
    Get<grubtide::Score>("ScoreHeading")->score = 120;
    Click("PauseBtn");
    // Nothing is reloaded between the passes, so the back key is tried on the state that "Keep
    // playing" left: still paused, still 120 points.
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "Keep playing");
        Click("Pause Restart Button");
        Frames(1);
        ASSERT_NE(eng->Find("Restart Confirm"), nullptr) << "it asks";
        EXPECT_EQ(Get<grubtide::Score>("ScoreHeading")->score, 120) << "and wipes nothing yet";
        if (byBackKey) {
            // Held for one frame so that the game sees the press. One press may close just the
            // question; the pause panel under it must stay.
            eng->GetInput().KeyDown(engine::Key::Escape);
            Frames(1);
            eng->GetInput().KeyUp(engine::Key::Escape);
        } else {
            Click("Restart Cancel Button");
        }
        Frames(2);
        EXPECT_EQ(eng->Find("Restart Confirm"), nullptr);
        EXPECT_TRUE(Pause()->isPaused) << "still paused, the pause panel under it";
        EXPECT_EQ(Get<grubtide::Score>("ScoreHeading")->score, 120);
    }
    Click("Pause Restart Button");
    Click("Restart Confirm Button");
    Frames(1);
    EXPECT_EQ(Get<grubtide::Score>("ScoreHeading")->score, 0) << "a fresh game";
    EXPECT_EQ(eng->Find("Restart Confirm"), nullptr);
}

TEST_F(FlowTest, PauseRestartStoresABeatenScoreWhileEndPanelRetryStoresNothing) {
    struct Case {
        const char* button;
        bool stores;
        const char* then = nullptr;  // the question it asks first, answered yes
    };
    // Leaving from the pause panel has to store the running score; the end panel's buttons must
    // add no storing of their own.
    for (const Case& c : {Case{"Pause Restart Button", true, "Restart Confirm Button"},
                          Case{"Lose Retry Button", false}, Case{"Pause Menu Button", true},
                          Case{"Lose Exit Button", false}}) {
        SCOPED_TRACE(c.button);
        TearDown();
        SetUp();
        Load("TestScene");
        Frames(1);
        Get<grubtide::Score>("ScoreHeading")->score = 300;
        // Show whichever panel holds the button, without the end panel's own storing.
        Pause()->PauseGame();
        if (std::string_view(c.button).starts_with("Lose")) {
            eng->Find("Pause Panel")->SetActive(false);
            // The end panel is hidden, so Find would not return it; the object list holds it all
            // the same.
            for (auto& o : eng->Objects()) {
                if (o->name == "Lose Panel") {
                    o->SetActive(true);
                }
            }
        }
        Click(c.button);
        if (c.then != nullptr) {
            Click(c.then);
        }
        // Read before the next frame, while the old scene and its pause menu are still there; the
        // scene the button asked for comes in with that frame.
        EXPECT_FALSE(Pause()->isPaused);
        Frames(1);
        // Tells the destination from the button's name: "Menu" and "Exit" lead to the menu, the
        // two others reload the play scene.
        const bool toMenu = std::string_view(c.button).find("Menu") != std::string_view::npos ||
                            std::string_view(c.button).find("Exit") != std::string_view::npos;
        EXPECT_EQ(eng->ActiveScene().name, toMenu ? "MenuScene" : "TestScene");
        EXPECT_EQ(
            engine::Settings(prefDir, grubtide::GameIdentity().name).GetInt("High Score Test", -1),
            c.stores ? 300 : -1);
        if (!toMenu) {
            EXPECT_EQ(Get<grubtide::Score>("ScoreHeading")->score, 0) << "a fresh game";
        }
    }
}

// The pause panel charts every tier of the scene's own family, smallest first.
TEST_F(FlowTest, PausePanelChartsAllElevenTiersOfTheScenesFamily) {
    for (const auto& [scene, suffix] : {std::pair{"TestScene", ""}, std::pair{"TestScene 1", "p"},
                                        std::pair{"TestScene 2", "b"}}) {
        SCOPED_TRACE(scene);
        Load(scene);
        Frames(1);
        Click("PauseBtn");
        // Gives the panel time to slide in before its chart is read.
        Frames(30);
        // Starts over for each scene, so the first tier need only be wider than 0. The comparison
        // is strict: two tiers of equal width fail.
        float last = 0.0f;
        for (int tier = 1; tier <= 11; ++tier) {
            auto* image = Get<engine::Image>("Chart Tier " + std::to_string(tier));
            ASSERT_NE(image, nullptr) << tier;
            // The suffix picks the family: tier 3 is "food_3" in TestScene, "food_3p" in TestScene
            // 1 and "food_3b" in TestScene 2.
            EXPECT_EQ(image->sprite, "food_" + std::to_string(tier) + suffix);
            EXPECT_GT(image->size.x, last) << "each tier bigger than the one before";
            last = image->size.x;
        }
    }
}

TEST_F(FlowTest, EverySceneLeftFromAFrozenEndPanelRunsAtTimeScaleOne) {
    // Regression: the end panel's exit left the menu at time scale 0, so nothing in it that
    // waits game time ever went on.
    for (const char* button : {"Lose Exit Button", "Lose Retry Button"}) {
        SCOPED_TRACE(button);
        TearDown();
        SetUp();
        Load("TestScene");
        Frames(1);
        Get<grubtide::Bounds>("Bounds")->ShowPanel();
        ASSERT_EQ(eng->GetTime().TimeScale(), 0.0);
        Click(button);
        Frames(1);
        EXPECT_EQ(eng->GetTime().TimeScale(), 1.0) << eng->ActiveScene().name;
        // The scale alone would not show that the clock moves, so scaled time must also grow over
        // two frames.
        const double before = eng->GetTime().ScaledTime();
        Frames(2);
        EXPECT_GT(eng->GetTime().ScaledTime(), before);
    }
}

TEST_F(FlowTest, TextChangeWithNoLinesShowsNothing) {
    Load("TestScene");
    Frames(1);
    engine::Text* line = AnyText("Tannie Speech");
    auto* tannie = line->GetGameObject().GetComponent<grubtide::TannieSpeech>();
    tannie->speeches.clear();
    line->text = "old";
    // With no lines there is nothing to pick: the old text must go, and this index must come
    // through unchanged, neither drawn anew nor used to read the empty list.
    tannie->random = 4;
    tannie->TextChange();
    EXPECT_EQ(line->text, "");
    EXPECT_EQ(tannie->random, 4);
}

// ----- audio and frame rate -----

TEST_F(FlowTest, EffectsMuteCarriesAcrossSceneLoads) {
    Load("TestScene");
    Frames(1);
    Pause()->PauseGame();  // the mute buttons sit on the pause panel
    auto* source = Get<engine::AudioSource>("AudioManager");
    Click("Sound Button");
    // One press must set both the class-wide flag, which carries over to later scenes, and the
    // source that plays now.
    EXPECT_TRUE(grubtide::MuteManager::isMuted);
    EXPECT_TRUE(source->mute);
    Load("TestScene 1");
    Frames(1);
    // Fetched again because the new scene has its own AudioManager; the earlier pointer belongs to
    // the scene that has gone.
    source = Get<engine::AudioSource>("AudioManager");
    EXPECT_TRUE(source->mute) << "the next scene starts muted";
    Pause()->PauseGame();
    Click("Sound Button");
    EXPECT_FALSE(source->mute) << "one press unmutes it";
    Click("Sound Button");
    Click("Sound Button");
    EXPECT_FALSE(grubtide::MuteManager::isMuted) << "two presses: back where it was";
}

TEST_F(FlowTest, MuteAllSetsTheVolumeAndItsFlagStartsOverPerScene) {
    Load("MenuScene");
    Frames(1);
    Click("Menu Volume Button");
    EXPECT_EQ(eng->GetAudio().Volume(), 0.0f);
    Load("TestScene");
    Frames(1);
    Pause()->PauseGame();
    Frames(1);  // the panel's button starts once the panel shows
    auto* mute = Get<grubtide::MuteAudio>("Volume Button");
    // The flag is false though the volume is still 0 from the menu. So the first press sets the
    // flag and leaves the volume at 0, and the second brings it back to 1.
    EXPECT_FALSE(mute->isMuted);
    Click("Volume Button");
    EXPECT_TRUE(mute->isMuted);
    EXPECT_EQ(eng->GetAudio().Volume(), 0.0f);
    Click("Volume Button");
    EXPECT_EQ(eng->GetAudio().Volume(), 1.0f);
}

// The mute buttons show the state the player will hear, also when it came from another scene
// (the volume stays at 0 while a new scene's MuteAudio flag starts over).
TEST_F(FlowTest, MuteIconsFollowTheRealMuteState) {
    auto iconOf = [&](std::string_view button) {
        auto* image = Get<engine::Image>(std::string(button) + " Icon");
        return image != nullptr ? image->sprite : std::string("<none>");
    };
    Load("MenuScene");
    Frames(1);
    EXPECT_EQ(iconOf("Menu Volume Button"), "icon_sound") << "sound is on at start";
    Click("Menu Volume Button");
    Frames(1);
    EXPECT_EQ(iconOf("Menu Volume Button"), "icon_mute");
    Load("TestScene");
    Frames(1);
    Pause()->PauseGame();
    Frames(1);
    EXPECT_EQ(iconOf("Volume Button"), "icon_mute") << "the volume is still 0";
    // The two mutes are separate: silencing the volume leaves the effects button showing sound.
    EXPECT_EQ(iconOf("Sound Button"), "icon_sound");
    Click("Sound Button");
    Frames(1);
    EXPECT_EQ(iconOf("Sound Button"), "icon_mute");
    Click("Volume Button");  // its flag started over: this press keeps the volume at 0
    Click("Volume Button");
    Frames(1);
    EXPECT_EQ(iconOf("Volume Button"), "icon_sound");
}

TEST_F(FlowTest, FrameRateLimiterHoldsItsTarget) {
    Load("TestScene");
    EXPECT_FALSE(eng->VSync());
    EXPECT_EQ(eng->TargetFrameRate(), 60);
    Get<grubtide::FPSLimiter>("FPS Limiter")->target = 30;
    Frames(1);
    EXPECT_EQ(eng->TargetFrameRate(), 30);
    // Stands for other code changing the rate: the limiter sets its target again within a frame,
    // so 90 does not last and 30 returns.
    eng->SetTargetFrameRate(90);
    Frames(1);
    EXPECT_EQ(eng->TargetFrameRate(), 30);
}

}  // namespace
