// Advertising in the play scenes: start-up, banner, the interstitial that the end panel
// prepares and the watch-ad button pays for, the rewarded button, results that arrive for
// components already gone, and the game standing still under a full-screen ad.
#include <cmath>

#include "GameFixture.h"
#include "engine/ui/Button.h"
#include "game/ads/AdServiceHost.h"
#include "game/ads/BannerAd.h"
#include "game/ads/InterstitialAd.h"
#include "game/ads/RewardedAdsButton.h"
#include "game/ads/TestAdView.h"
#include "game/ads/WatchAdButton.h"
#include "game/flow/DeveloperOnly.h"
#include "game/flow/GameManager.h"
#include "game/loss/Bounds.h"

using grubtide::AdServiceHost;
using grubtide::BannerAd;
using grubtide::GameManager;
using grubtide::InterstitialAd;
using grubtide::RewardedAdsButton;
using grubtide::TestAdView;
using grubtide::services::ads::AdFaults;
using grubtide::services::ads::TestAdProvider;

namespace {

const char* const kComplete = "Adwell initialization complete.";
const char* const kInitFailed =
    "Adwell Initialization Failed: InternalError - test mode: the start-up failure is switched "
    "on";
const char* const kRewardLine = "Adwell Rewarded Ad Completed";

class AdsTest : public gametest::GameTest {
protected:
    // Sets the provider's faults before anything asks it for ads. The watch-ad and rewarded
    // buttons live on the end panel, so it is shown as a lost game shows it.
    void LoadWith(const std::string& scene, AdFaults faults = {}) {
        Provider().SetFaults(faults);
        Load(scene);
        SetEndPanel(true);
    }
    // The end panel offers its ad choices only in hearts mode: switch to it and show the panel
    // again, as a lost game in hearts mode shows it.
    void ShowHeartsChoices() {
        Manager().diableAd = true;
        SetEndPanel(false);
        SetEndPanel(true);
    }
    // Shows or hides the end panel without the rest of a lost game (no freeze).
    void SetEndPanel(bool shown) {
        auto* bounds = Get<grubtide::Bounds>("Bounds");
        ASSERT_TRUE(bounds != nullptr && bounds->panel);
        bounds->panel->SetActive(shown);
    }
    // The banner lives in the menu, its buttons on the test panel behind the credits, which
    // the developer tools show.
    void LoadMenuWith(AdFaults faults) {
        Provider().SetFaults(faults);
        eng->SetService(std::make_shared<grubtide::DeveloperTools>(grubtide::DeveloperTools{true}));
        Load("MenuScene");
        ASSERT_TRUE(Click("Credits Button"));
        ASSERT_TRUE(Click("Test Tools Button"));
    }
    // A scene change as the game makes it: requested, done at the end of the next frame.
    void Change(const std::string& scene) {
        (void)eng->LoadScene(scene);
        Frames(1);
    }
    TestAdProvider& Provider() { return AdServiceHost::For(*eng).Provider(); }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }
    engine::Button* ButtonOf(std::string_view name) { return Get<engine::Button>(name); }
    // A tap as a scripted click makes it; false when the button would not fire.
    bool Click(std::string_view name) {
        engine::Button* b = ButtonOf(name);
        return b != nullptr && b->Click();
    }
    int Lines(std::string_view text) const { return log.Count(text); }
    int Foods() const {
        int n = 0;
        for (int t = 1; t <= grubtide::kTierCount; ++t) {
            n += CountTagged(grubtide::FoodTag(t));
        }
        return n;
    }
    GameManager& Manager() { return *GameManager::instance; }

    engine::LogCapture log;
};

struct InitCase {
    const char* name;
    AdFaults faults;
    const char* line;      // what the first scene's start-up logs, or null
    int afterSecondScene;  // how often it is logged once a second scene has loaded
};

class AdsInitTest : public AdsTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(AdsInitTest, TheStartUpLogsItsOutcomeAndALaterInitializerOnlyActsWhenNotStarted) {
    const InitCase& c = GetParam();
    LoadWith("TestScene", c.faults);
    Seconds(1.0);
    for (const char* line : {kComplete, kInitFailed}) {
        EXPECT_EQ(Lines(line), c.line != nullptr && std::string(c.line) == line ? 1 : 0) << line;
    }
    Change("TestScene 1");
    Seconds(1.0);
    if (c.line != nullptr) {
        EXPECT_EQ(Lines(c.line), c.afterSecondScene);
    }
    EXPECT_EQ(Lines(kComplete) + Lines(kInitFailed), c.afterSecondScene);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AdsInitTest,
    ::testing::Values(InitCase{"none", {}, kComplete, 1},
                      // not started, so the next scene's initializer tries again
                      InitCase{"initError", {.initError = true}, kInitFailed, 2},
                      InitCase{"unsupported", {.unsupported = true}, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, TheHideButtonGoesLiveOnlyWhenABannerLoadsAndEachLoadAddsAListener) {
    struct Case {
        const char* name;
        AdFaults faults;
        bool live;
    };
    for (const Case& c : {Case{"fills", {}, true}, Case{"no fill", {.noFill = true}, false}}) {
        SCOPED_TRACE(c.name);
        LoadMenuWith(c.faults);
        engine::Button* hide = ButtonOf("Hide Banner Button");
        ASSERT_NE(hide, nullptr);
        Frames(1);  // on start: "Banner Ad loaded" before the request, "Loaded Banner Ad" after
        EXPECT_FALSE(hide->interactable);
        EXPECT_EQ(Lines("Banner Ad loaded"), 1);
        EXPECT_EQ(Lines("Loaded Banner Ad"), 1);
        Seconds(1.0);
        EXPECT_EQ(hide->interactable, c.live);
        EXPECT_EQ(hide->onClick.ListenerCount(), c.live ? 1u : 0u);
        EXPECT_EQ(Lines("Banner loaded"), c.live ? 1 : 0);
        EXPECT_EQ(Lines("Banner Error: test mode: no ad to fill \"Banner_Android\""),
                  c.live ? 0 : 1);
        Get<BannerAd>("Ads")->LoadBanner();
        Seconds(1.0);
        EXPECT_EQ(hide->onClick.ListenerCount(), c.live ? 2u : 0u);
        log.Clear();
    }
}

TEST_F(AdsTest, TheBannerShowsAtTheBottomAndAHideKeepsItLoaded) {
    LoadMenuWith({});
    ASSERT_TRUE(Click("Show Banner Button"));  // before the load: passed on all the same
    EXPECT_EQ(Lines("Showing Banner Ad"), 1);
    EXPECT_EQ(Lines("Banner Ad shown"), 1);
    Seconds(1.0);
    ASSERT_TRUE(Provider().Screen().bannerVisible);
    engine::GameObject* strip = eng->Find(TestAdView::kBanner);
    ASSERT_NE(strip, nullptr);
    EXPECT_LT(strip->GetTransform().Position().y + TestAdView::kBannerHeight / 2, 140.0f);
    Get<BannerAd>("Ads")->LoadBanner();
    Seconds(1.0);
    ASSERT_TRUE(Click("Hide Banner Button"));  // two listeners: hidden twice, stays hidden
    Frames(2);
    EXPECT_FALSE(Provider().Screen().bannerVisible);
    EXPECT_EQ(eng->Find(TestAdView::kBanner), nullptr);  // inactive
    EXPECT_TRUE(Provider().IsBannerLoaded());
    ASSERT_TRUE(Click("Show Banner Button"));
    Frames(2);
    EXPECT_TRUE(Provider().Screen().bannerVisible);
}

TEST_F(AdsTest, WithDiableAdClearNoInterstitialIsRequestedAndInHeartsModeEachSceneAsksForOne) {
    LoadWith("TestScene");
    EXPECT_FALSE(Manager().diableAd);
    EXPECT_EQ(Lines("Loading Ad: Interstitial_Android"), 0);
    Manager().diableAd = true;
    Change("TestScene 2");
    EXPECT_EQ(Lines("Loading Ad: Interstitial_Android"), 1);
    Seconds(1.5);
    EXPECT_TRUE(Provider().IsReady("Interstitial_Android"));
}

TEST_F(AdsTest, ShowingTheInterstitialFreesTheContinueButtonAndAsksForTheNext) {
    LoadWith("TestScene");
    Manager().diableAd = true;
    auto* ad = Get<InterstitialAd>("Ads");
    ASSERT_NE(ad, nullptr);
    auto* resume = eng->CreateObject("Continue").AddComponent<engine::Button>();
    resume->interactable = false;
    ad->resumeButton = resume;
    log.Clear();

    ad->LoadAd();                                              // the end panel's request
    EXPECT_FALSE(Provider().IsReady("Interstitial_Android"));  // logged before any answer
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Loading Ad: Interstitial_Android",
                                                     "Ad Loaded: Interstitial_Android"}));
    Seconds(1.0);
    log.Clear();
    ad->ShowAd();
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "Showing Ad: Interstitial_Android", "Loading Ad: Interstitial_Android",
                  "Ad Loaded: Interstitial_Android", "Ad shown: Interstitial_Android"}));
    EXPECT_TRUE(resume->interactable);
    EXPECT_TRUE(ad->watchedAd);
    Frames(1);
    EXPECT_NE(eng->Holder(), nullptr);
    EXPECT_NE(eng->Find(TestAdView::kFullScreen), nullptr);
    EXPECT_FALSE(Click(TestAdView::kClose));  // the countdown runs
    Seconds(3.0);
    EXPECT_TRUE(Click(TestAdView::kClose));
    Frames(1);
    EXPECT_EQ(eng->Holder(), nullptr);
    EXPECT_EQ(eng->Find(TestAdView::kFullScreen), nullptr);
    EXPECT_TRUE(Provider().IsReady("Interstitial_Android"));  // the next one loaded meanwhile
}

TEST_F(AdsTest, TheWatchAdButtonGrantsAHeartInHeartsModeWhileLivesTrackerAllows) {
    struct Case {
        bool diableAd;
        int livesTracker;
        int hearts;  // after one press, from 0
        int trackerAfter;
    };
    const Case cases[] = {{true, 1, 1, 0}, {true, 2, 1, 1}, {true, 0, 0, 0}, {false, 1, 0, 1}};
    LoadWith("TestScene");
    ShowHeartsChoices();
    auto* sceneAd = Get<InterstitialAd>("Ads");
    // The button is free mode's too as far as the component goes; the panel only hides it.
    auto* watch = Get<grubtide::WatchAdButton>("Watch Ad Button");
    ASSERT_NE(watch, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "diableAd " << c.diableAd << ", livesTracker " << c.livesTracker);
        Manager().diableAd = c.diableAd;
        Manager().livesTracker = c.livesTracker;
        Manager().hearts = 0;
        Manager()._interstitialAd = nullptr;  // as after a scene change
        watch->WatchAd();
        EXPECT_EQ(Manager().hearts, c.hearts);
        EXPECT_EQ(Manager().livesTracker, c.trackerAfter);
        // The game manager is pointed at this scene's interstitial before it shows one.
        EXPECT_EQ(Manager()._interstitialAd.Get(), c.hearts == 1 ? sceneAd : nullptr);
    }
}

struct RewardCase {
    const char* name;
    double watch;  // seconds before the close button is pressed
    int hearts;    // gained
};

class AdsRewardTest : public AdsTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(AdsRewardTest, ARewardedAdGrantsExactlyOneHeartWhenWatchedToTheEnd) {
    const RewardCase& c = GetParam();
    LoadWith("TestScene");
    ShowHeartsChoices();
    engine::Button* button = ButtonOf("Rewarded Ad Button");
    auto* rewarded = Get<RewardedAdsButton>("Rewarded Ad Button");
    ASSERT_NE(rewarded, nullptr);
    EXPECT_EQ(rewarded->_adUnitId, "Rewarded_Android");
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(Lines("Loading Rewarded Ad: Rewarded_Android"), 1);
    // Loads answered three times must not stack three shows (and three hearts) on one tap.
    rewarded->LoadAd();
    rewarded->LoadAd();
    Seconds(1.5);
    EXPECT_EQ(Lines("Ad Loaded: Rewarded_Android"), 3);
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    Manager().hearts = 2;

    ASSERT_TRUE(Click("Rewarded Ad Button"));
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(Lines("Rewarded Ad shown: Rewarded_Android"), 1);
    Seconds(c.watch);
    ASSERT_TRUE(Click(TestAdView::kClose));
    Seconds(0.5);
    EXPECT_EQ(Manager().hearts, 2 + c.hearts);
    EXPECT_EQ(Lines(kRewardLine), c.hearts);
    EXPECT_EQ(eng->Holder(), nullptr);
    EXPECT_FALSE(button->interactable);  // one rewarded ad per load
}

INSTANTIATE_TEST_SUITE_P(Watch, AdsRewardTest,
                         ::testing::Values(RewardCase{"Skipped", 1.0, 0},
                                           RewardCase{"Completed", 5.5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, ALoadedNotificationForAnotherUnitLeavesTheRewardedButtonAsItWas) {
    LoadWith("TestScene");
    ShowHeartsChoices();
    auto* rewarded = Get<RewardedAdsButton>("Rewarded Ad Button");
    engine::Button* button = ButtonOf("Rewarded Ad Button");
    rewarded->OnAdLoaded("Interstitial_Android");
    rewarded->OnAdLoaded("rewarded_android");  // ids compare exactly
    EXPECT_EQ(Lines("Ad Loaded: Interstitial_Android"), 1);
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

TEST_F(AdsTest, ResultsForComponentsThatAreGoneAreDropped) {
    struct Case {
        const char* name;
        AdFaults faults;
        const char* line;  // what each live rewarded button logs when its load is answered
    };
    const Case cases[] = {
        {"loaded", {}, "Ad Loaded: Rewarded_Android"},
        {"no fill",
         {.noFill = true},
         "Error loading Ad Unit Rewarded_Android: NoFill - test mode: no ad to fill "
         "\"Rewarded_Android\""},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWith("TestScene", c.faults);
        Change("TestScene");  // retried before the first scene's requests were answered
        Seconds(1.5);
        EXPECT_EQ(Lines(c.line), 1);
        // Only the live initializer hears of the start-up (the service starts once per run).
        EXPECT_EQ(Lines(kComplete), first ? 1 : 0);
        first = false;
        log.Clear();
    }
}

TEST_F(AdsTest, UnderAFullScreenAdTheGameStandsStillAndTakesNoTaps) {
    LoadWith("TestScene");
    Seconds(1.0);
    engine::GameObject* food = Spawn("Food 3", 540, 1100);
    Frames(3);
    const int foods = Foods();
    ShowHeartsChoices();
    ASSERT_TRUE(Click("Rewarded Ad Button"));
    SetEndPanel(false);  // only the ad stands between the finger and the game now
    Frames(1);
    ASSERT_NE(eng->Holder(), nullptr);
    const float y = food->GetTransform().Position().y;
    eng->GetInput().PointerDown(0, Screen(540, 1200));  // a tap on the ad's backdrop
    Frames(20);
    eng->GetInput().PointerUp(0);
    Frames(20);
    EXPECT_EQ(food->GetTransform().Position().y, y);
    EXPECT_EQ(eng->GetTime().TimeScale(), 1.0);
    EXPECT_EQ(Foods(), foods);
    Seconds(5.0);
    ASSERT_TRUE(Click(TestAdView::kClose));
    Frames(30);
    EXPECT_EQ(eng->Holder(), nullptr);
    EXPECT_LT(food->GetTransform().Position().y, y);  // falls again
    EXPECT_EQ(Foods(), foods);  // the tap during the ad dropped nothing afterwards
}

// Hearts mode from a lost game to a continue, through the end panel itself.
TEST_F(AdsTest, EndToEndLoseWatchAnAdGetAHeartContinue) {
    LoadWith("TestScene");
    Manager().diableAd = true;
    Manager().hearts = 0;
    Manager().livesTracker = 1;
    Change("TestScene 1");  // the game manager's first scene and its ads are gone
    Seconds(1.5);
    auto* intAd = Get<InterstitialAd>("Ads");

    // Lost: the end panel prepares an interstitial and freezes play.
    auto* bounds = Get<grubtide::Bounds>("Bounds");
    bounds->ShowPanel();
    EXPECT_EQ(eng->GetTime().TimeScale(), 0.0);
    Seconds(1.0);
    EXPECT_TRUE(Provider().IsReady("Interstitial_Android"));

    // No hearts: the watch-ad button pays one, once per run.
    ASSERT_TRUE(Click("Watch Ad Button"));
    EXPECT_EQ(Manager().hearts, 1);
    EXPECT_EQ(Manager().livesTracker, 0);
    EXPECT_EQ(Manager()._interstitialAd.Get(), intAd);
    // The game manager shows the interstitial; it can be closed after its countdown.
    Frames(1);
    ASSERT_NE(eng->Holder(), nullptr);
    Seconds(3.2);
    ASSERT_TRUE(Click(TestAdView::kClose));
    Frames(2);
    EXPECT_EQ(eng->Holder(), nullptr);
    EXPECT_FALSE(Click("Watch Ad Button")) << "spent for this run: greyed out";
    EXPECT_EQ(Manager().hearts, 1);
    Frames(1);
    EXPECT_EQ(eng->Holder(), nullptr);  // no second interstitial either

    // The rewarded video, watched to the end, pays one more.
    ASSERT_TRUE(Click("Rewarded Ad Button"));
    Frames(1);
    EXPECT_NE(eng->Holder(), nullptr);
    Seconds(5.2);
    ASSERT_TRUE(Click(TestAdView::kClose));
    Frames(2);
    EXPECT_EQ(Manager().hearts, 2);
    EXPECT_EQ(eng->Holder(), nullptr);
    EXPECT_EQ(eng->GetTime().TimeScale(), 0.0);  // the ad left the freeze as it found it

    // Continue: a heart is spent, the panel goes and play resumes; a tap drops a food again.
    bounds->Resume();
    EXPECT_FALSE(intAd->watchedAd);
    Seconds(2.0);
    const int foods = Foods();
    eng->GetInput().PointerDown(0, Screen(540, 1200));
    Frames(3);
    eng->GetInput().PointerUp(0);
    Frames(3);
    EXPECT_EQ(Foods(), foods + 1);
    EXPECT_EQ(Manager().hearts, 1);
}

}  // namespace
