// The test-mode ad provider: start-up, loads and shows by unit with their notifications,
// delivered by Tick only; the banner; and every switchable fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/ads/AdFaults.h"
#include "services/ads/TestAdProvider.h"

using namespace grubtide::services::ads;

namespace {

// One listener for every kind of request; notes each notification as a line.
class Recorder final : public InitializationListener,
                       public LoadListener,
                       public ShowListener,
                       public BannerListener {
public:
    // Requests of different kinds share this one list, so a test can check the order between them,
    // such as a banner click before its hide.
    std::vector<std::string> lines;

    void OnInitializationComplete() override { lines.push_back("init complete"); }
    void OnInitializationFailed(InitializationError e, const std::string& m) override {
        lines.push_back("init failed " + std::string(Name(e)) + ": " + m);
    }
    void OnAdLoaded(const std::string& id) override { lines.push_back("loaded " + id); }
    void OnAdFailedToLoad(const std::string& id, LoadError e, const std::string& m) override {
        lines.push_back("load failed " + id + " " + std::string(Name(e)) + ": " + m);
    }
    void OnShowFailure(const std::string& id, ShowError e, const std::string& m) override {
        lines.push_back("show failed " + id + " " + std::string(Name(e)) + ": " + m);
    }
    void OnShowStart(const std::string& id) override { lines.push_back("start " + id); }
    void OnShowClick(const std::string& id) override { lines.push_back("click " + id); }
    void OnShowComplete(const std::string& id, ShowCompletionState s) override {
        lines.push_back("complete " + id + " " + std::string(Name(s)));
    }
    void OnBannerLoaded() override { lines.push_back("banner loaded"); }
    void OnBannerError(const std::string& m) override { lines.push_back("banner error: " + m); }
    void OnBannerClicked() override { lines.push_back("banner clicked"); }
    void OnBannerShown() override { lines.push_back("banner shown"); }
    void OnBannerHidden() override { lines.push_back("banner hidden"); }

    // Hands over the notes and leaves the list empty, so the next comparison sees just what came
    // since this call.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so no notes carry over. The provider is made by
// the test itself, since its faults are chosen in the constructor.
class TestAdProviderTest : public ::testing::Test {
protected:
    TestAdProviderTest() : rec(std::make_shared<Recorder>()) {}
    // Starts the service and lets it finish.
    void Start(TestAdProvider& p) {
        // One second is more than the start-up needs (0.3 seconds of ticks is enough). Taking the
        // note here leaves the list empty for the test.
        p.Initialize("game", true, rec);
        p.Tick(1.0);
        ASSERT_EQ(rec->Take(), Lines{"init complete"});
    }
    // Needs a started provider and an empty list, because the comparison covers the whole list.
    // One second of ticks outlasts the half second a load takes.
    void LoadNow(TestAdProvider& p, const std::string& unit) {
        p.Load(unit, rec);
        p.Tick(1.0);
        ASSERT_EQ(rec->Take(), Lines{"loaded " + unit});
    }
    std::shared_ptr<Recorder> rec;
};

TEST(AdFaultsTest, FaultListsParseOrFailNamingTheBadEntry) {
    struct Case {
        const char* text;
        bool ok;
        AdFaults faults;
    };
    // An empty text and none both mean no faults, and spaces around a name are ignored. A misspelt
    // name or an empty entry between two commas fails the whole list, even when its neighbours are
    // good.
    const Case cases[] = {
        {"", true, {}},
        {"none", true, {}},
        {"no-fill", true, {.noFill = true}},
        {" unsupported , show-error", true, {.unsupported = true, .showError = true}},
        {"init-error,load-error", true, {.initError = true, .loadError = true}},
        {"no-fil", false, {}},
        {"no-fill,,show-error", false, {}},
    };
    for (const auto& c : cases) {
        // A good list must replace this value rather than add to it: no-fill has to leave noFill
        // set and loadError cleared.
        AdFaults out{.loadError = true};  // kept on failure
        std::string error;
        EXPECT_EQ(ParseAdFaults(c.text, &out, &error), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.faults : AdFaults{.loadError = true}) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find("unknown ad fault"), std::string::npos) << error;
        }
    }
}

TEST_F(TestAdProviderTest, AnswersComeOnlyFromTickAndRequestsWaitForTheStartUp) {
    TestAdProvider p;
    p.Load("Rewarded_Android", rec);  // before the start-up: waits for it
    p.Initialize("game-1", false, rec);
    EXPECT_TRUE(rec->lines.empty());
    EXPECT_FALSE(p.IsInitialized());
    // The start-up takes more than 0.2 and at most 0.3 seconds of ticked time, so the second,
    // shorter tick finishes it.
    p.Tick(0.2);
    EXPECT_TRUE(rec->Take().empty());
    p.Tick(0.1);
    EXPECT_EQ(rec->Take(), Lines{"init complete"});
    EXPECT_TRUE(p.IsInitialized());
    EXPECT_EQ(p.GameId(), "game-1");
    EXPECT_FALSE(p.TestMode());
    // The early load is timed from 0.3, not from its request: counted from zero it would have been
    // due at 0.5, and this tick, ending at 0.7, would have reported it.
    p.Tick(0.4);  // a load takes half a second from the end of the start-up
    EXPECT_TRUE(rec->Take().empty());
    p.Tick(0.1);
    EXPECT_EQ(rec->Take(), Lines{"loaded Rewarded_Android"});
    EXPECT_TRUE(p.IsReady("Rewarded_Android"));
    // A second start-up after the first only reports the outcome.
    p.Initialize("game-2", true, rec);
    // A tick of zero seconds moves no time on but still delivers the answers that are due; later
    // tests use it the same way.
    p.Tick(0.0);
    EXPECT_EQ(rec->Take(), Lines{"init complete"});
    EXPECT_EQ(p.GameId(), "game-1");
}

TEST_F(TestAdProviderTest, EachFaultShowsItsPath) {
    struct Case {
        const char* name;
        AdFaults faults;
        Lines lines;
    };
    const std::string unit = "Interstitial_Android";
    const std::string unsupported = "ads are not supported on this device";
    // Each row is the whole log of one start-up, load and show. A failed start-up turns the load
    // and the show into NotInitialized, while a failed load lets the start-up pass and leaves the
    // show with NotReady.
    const Case cases[] = {
        {"none", {}, {"init complete", "loaded " + unit, "start " + unit}},
        {"unsupported",
         {.unsupported = true},
         {"init failed NotSupported: " + unsupported,
          "load failed " + unit + " NotInitialized: " + unsupported,
          "show failed " + unit + " NotInitialized: " + unsupported}},
        {"init-error",
         {.initError = true},
         {"init failed InternalError: test mode: the start-up failure is switched on",
          "load failed " + unit + " NotInitialized: the ad service is not initialized",
          "show failed " + unit + " NotInitialized: the ad service is not initialized"}},
        {"load-error",
         {.loadError = true},
         {"init complete",
          "load failed " + unit +
              " InternalError: test mode: the load error is "
              "switched on",
          "show failed " + unit + " NotReady: no ad is loaded for \"" + unit + "\""}},
        {"no-fill",
         {.noFill = true},
         {"init complete",
          "load failed " + unit + " NoFill: test mode: no ad to fill \"" + unit + "\"",
          "show failed " + unit + " NotReady: no ad is loaded for \"" + unit + "\""}},
        {"show-error",
         {.showError = true},
         {"init complete", "loaded " + unit,
          "show failed " + unit + " VideoPlayerError: test mode: the show error is switched on"}},
    };
    for (const auto& c : cases) {
        TestAdProvider p(c.faults);
        p.Initialize("game", true, rec);
        p.Load(unit, rec);
        // The load waits for the start-up, so it gets a tick of its own and does not depend on
        // what is left over from the first one.
        p.Tick(1.0);
        p.Tick(1.0);
        p.Show(unit, rec);
        p.Tick(0.0);
        EXPECT_EQ(rec->Take(), c.lines) << c.name;
        EXPECT_EQ(p.IsSupported(), !c.faults.unsupported) << c.name;
        EXPECT_EQ(p.Screen().fullScreen, c.lines.back() == "start " + unit) << c.name;
    }
}

TEST_F(TestAdProviderTest, BadRequestsFailWithTheirReason) {
    struct Case {
        const char* name;
        void (*act)(TestAdProvider&, std::shared_ptr<Recorder>);
        std::string line;
    };
    // Units come in two kinds, full-screen and banner, and Load, LoadBanner and Show each refuse a
    // unit of the wrong kind. The first row's name is one letter short of a real unit.
    const Case cases[] = {
        {"unknown unit", [](TestAdProvider& p, auto r) { p.Load("Rewarded_Androd", r); },
         "load failed Rewarded_Androd InvalidArgument: unknown ad unit \"Rewarded_Androd\""},
        {"banner unit as full-screen",
         [](TestAdProvider& p, auto r) { p.Load("Banner_Android", r); },
         "load failed Banner_Android InvalidArgument: \"Banner_Android\" is a banner unit; load "
         "it as a banner"},
        {"full-screen unit as banner",
         [](TestAdProvider& p, auto r) { p.LoadBanner("Rewarded_iOS", r); },
         "banner error: unknown banner ad unit \"Rewarded_iOS\""},
        {"show without a load", [](TestAdProvider& p, auto r) { p.Show("Rewarded_iOS", r); },
         "show failed Rewarded_iOS NotReady: no ad is loaded for \"Rewarded_iOS\""},
        {"show of a banner unit", [](TestAdProvider& p, auto r) { p.Show("Banner_iOS", r); },
         "show failed Banner_iOS InvalidArgument: unknown full-screen ad unit \"Banner_iOS\""},
    };
    for (const auto& c : cases) {
        TestAdProvider p;
        Start(p);
        c.act(p, rec);
        // A full second would also let a wrongly accepted load finish, so the single expected line
        // shows that no success follows the failure.
        p.Tick(1.0);
        EXPECT_EQ(rec->Take(), Lines{c.line}) << c.name;
    }
    TestAdProvider notStarted;
    // Before the start-up a show fails at the next tick, unlike a load, which waits for the
    // start-up to end.
    notStarted.Show("Rewarded_iOS", rec);
    notStarted.Tick(0.0);
    EXPECT_EQ(rec->Take(), Lines{"show failed Rewarded_iOS NotInitialized: the ad service is not "
                                 "initialized"});
}

TEST_F(TestAdProviderTest, ARewardedAdCompletesWhenWatchedToTheEndAndIsSkippedWhenClosedEarly) {
    struct Case {
        // Seconds ticked before closing. The rows at 4.9 and 5.0 sit either side of the limit, and
        // reaching 5.0 exactly counts as watched to the end.
        double watch;
        const char* state;
    };
    for (const Case& c : {Case{0.0, "Skipped"}, Case{4.9, "Skipped"}, Case{5.0, "Completed"}}) {
        TestAdProvider p;
        Start(p);
        LoadNow(p, "Rewarded_Android");
        p.Show("Rewarded_Android", rec);
        // No tick has passed since the call, so the ad is spent by the call itself, not when its
        // start is reported.
        EXPECT_FALSE(p.IsReady("Rewarded_Android"));  // used up by the show
        p.Tick(c.watch);
        EXPECT_TRUE(p.Screen().fullScreen);
        EXPECT_TRUE(p.Screen().canClose);  // closing early is a skip
        EXPECT_EQ(p.Screen().format, AdFormat::Rewarded);
        EXPECT_TRUE(p.CloseFullScreen());
        EXPECT_FALSE(p.Screen().fullScreen);
        // Closing clears the screen at once, but the completion note waits for this tick.
        p.Tick(0.0);
        EXPECT_EQ(rec->Take(), (Lines{"start Rewarded_Android",
                                      "complete Rewarded_Android " + std::string(c.state)}))
            << c.watch;
        EXPECT_FALSE(p.CloseFullScreen());  // nothing left to close
    }
}

TEST_F(TestAdProviderTest, AnInterstitialClosesOnlyAfterItsCountdownAndOneShowsAtATime) {
    TestAdProvider p;
    Start(p);
    LoadNow(p, "Interstitial_Android");
    LoadNow(p, "Rewarded_Android");
    p.Show("Interstitial_Android", rec);
    // Asked while the first show is still waiting for its tick; it is refused all the same.
    p.Show("Rewarded_Android", rec);
    // The countdown is longer than 2.9 seconds; the extra 0.1 below brings it to 3.0, where
    // closing is allowed.
    p.Tick(2.9);
    EXPECT_FALSE(p.Screen().canClose);
    EXPECT_FALSE(p.CloseFullScreen());
    p.ClickFullScreen();
    p.Tick(0.1);
    EXPECT_TRUE(p.CloseFullScreen());
    p.Tick(0.0);
    // Leaving an interstitial as soon as it can be closed counts as Completed, not Skipped, and
    // the click in between changes nothing about that.
    EXPECT_EQ(rec->Take(),
              (Lines{"start Interstitial_Android",
                     "show failed Rewarded_Android AlreadyShowing: another full-screen ad is "
                     "showing",
                     "click Interstitial_Android", "complete Interstitial_Android Completed"}));
    EXPECT_TRUE(p.IsReady("Rewarded_Android"));  // a refused show does not use the ad up
}

TEST_F(TestAdProviderTest, ABannerShownBeforeItLoadsAppearsOnceLoadedAndStaysLoadedWhenHidden) {
    TestAdProvider p;
    Start(p);
    p.SetBannerPosition(BannerPosition::TopRight);
    // Asked for before its load, the banner is remembered and appears with the load half a second
    // later, so the loaded note comes first.
    p.ShowBanner("Banner_Android", rec);
    p.LoadBanner("Banner_Android", rec);
    p.Tick(0.0);
    EXPECT_FALSE(p.Screen().bannerVisible);
    p.Tick(0.5);
    EXPECT_TRUE(p.Screen().bannerVisible);
    EXPECT_EQ(p.Screen().bannerPosition, BannerPosition::TopRight);
    EXPECT_EQ(p.Screen().bannerUnit, "Banner_Android");
    p.ClickBanner();
    p.HideBanner();
    p.HideBanner();  // a second hide changes nothing
    p.Tick(0.0);
    EXPECT_EQ(rec->Take(),
              (Lines{"banner loaded", "banner shown", "banner clicked", "banner hidden"}));
    EXPECT_FALSE(p.Screen().bannerVisible);
    EXPECT_TRUE(p.IsBannerLoaded());
    // Needs no second load: hiding kept the banner loaded, so the log shows banner shown without
    // another banner loaded.
    p.ShowBanner("Banner_Android", rec);
    p.Tick(0.0);
    EXPECT_EQ(rec->Take(), Lines{"banner shown"});
    EXPECT_TRUE(p.Screen().bannerVisible);
}

}  // namespace
