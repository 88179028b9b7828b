// The default ad provider: test ads, no network. It knows a catalogue of ad units (by default
// the game's six placements, "Banner_Android", "Interstitial_Android", "Rewarded_Android" and
// their "_iOS" twins), answers requests after short delays, and describes what it has on screen
// (Screen()) for the game to draw: a banner strip, or one full-screen ad at a time.
//   interstitial: can be closed once its countdown (closeAfterSeconds) has run; completes then.
//   rewarded: plays for videoSeconds; closing it earlier reports Skipped, later Completed.
// Faults (AdFaults.h) switch on the failure paths.
//
// Time: the provider runs on Tick(realSeconds) only, so it is as deterministic as its caller.
// Every notification is queued and delivered by the next Tick, never inside the request call.
// Threads: not thread-safe; make every call, Tick included, from one thread (the game's main
// thread). Listeners are called on that thread, from inside Tick.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/ads/AdFaults.h"
#include "services/ads/AdService.h"

namespace grubtide::services::ads {

enum class AdFormat { Banner, Interstitial, Rewarded };

struct TestAdTiming {
    double initSeconds = 0.25;       // start-up
    double loadSeconds = 0.5;        // each load, counted from the end of the start-up
    double closeAfterSeconds = 3.0;  // an interstitial's countdown before it can be closed
    double videoSeconds = 5.0;       // a rewarded video's length
};

// The game's placements and their formats.
[[nodiscard]] std::map<std::string, AdFormat> DefaultAdUnits();

// What the provider has on screen now.
struct TestAdScreen {
    bool bannerVisible = false;
    BannerPosition bannerPosition = BannerPosition::BottomCenter;
    std::string bannerUnit;

    bool fullScreen = false;  // the fields below describe the full-screen ad while true
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    double seconds = 0.0;   // real seconds since the show started
    double length = 0.0;    // interstitial: its countdown; rewarded: the video's length
    bool canClose = false;  // interstitial: countdown over; rewarded: always (early = skip)
    bool watched = false;   // rewarded: played to the end
};

class TestAdProvider final : public AdService {
public:
    explicit TestAdProvider(AdFaults faults = {}, TestAdTiming timing = {},
                            std::map<std::string, AdFormat> units = DefaultAdUnits());
    ~TestAdProvider() override;
    TestAdProvider(const TestAdProvider&) = delete;
    TestAdProvider& operator=(const TestAdProvider&) = delete;

    [[nodiscard]] bool IsSupported() const override { return !faults_.unsupported; }
    [[nodiscard]] bool IsInitialized() const override { return init_ == InitState::Ready; }
    void Initialize(std::string gameId, bool testMode,
                    std::shared_ptr<InitializationListener> listener) override;
    void Load(std::string adUnitId, std::shared_ptr<LoadListener> listener) override;
    void Show(std::string adUnitId, std::shared_ptr<ShowListener> listener) override;
    void SetBannerPosition(BannerPosition position) override;
    void LoadBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) override;
    void ShowBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) override;
    void HideBanner() override;

    // Advances the provider's clock by realSeconds (negative counts as 0), then delivers every
    // queued notification.
    void Tick(double realSeconds);
    // The player closes the full-screen ad. False, and nothing happens, when none is up or its
    // countdown is still running.
    bool CloseFullScreen();
    // The player taps the full-screen ad or the banner: a click notification.
    void ClickFullScreen();
    void ClickBanner();

    [[nodiscard]] const TestAdScreen& Screen() const { return screen_; }
    // Whether a full-screen ad of that unit is loaded and ready to show.
    [[nodiscard]] bool IsReady(const std::string& adUnitId) const;
    [[nodiscard]] bool IsBannerLoaded() const { return !bannerLoaded_.empty(); }
    [[nodiscard]] const std::string& GameId() const { return gameId_; }
    [[nodiscard]] bool TestMode() const { return testMode_; }
    // Requests waiting for the start-up or a timer, for tests.
    [[nodiscard]] size_t PendingRequests() const { return requests_.size(); }

    // Changes the faults from now on; requests already answered stay answered.
    void SetFaults(AdFaults faults) { faults_ = faults; }
    [[nodiscard]] const AdFaults& Faults() const { return faults_; }

private:
    enum class InitState { NotStarted, Starting, Ready, Failed };
    struct Request {
        std::string unit;
        std::shared_ptr<LoadListener> load;      // full-screen load
        std::shared_ptr<BannerListener> banner;  // banner load
        double remaining = 0.0;
        bool timing = false;  // false while waiting for the start-up
    };

    [[nodiscard]] std::optional<AdFormat> FormatOf(const std::string& unit) const;
    void Post(std::function<void()> notification);
    void FinishStartUp();
    void FinishRequest(Request& request);
    void FailRequest(const Request& request, LoadError error, const std::string& message);
    void ShowLoadedBanner();

    AdFaults faults_;
    TestAdTiming timing_;
    std::map<std::string, AdFormat> units_;

    InitState init_ = InitState::NotStarted;
    double initRemaining_ = 0.0;
    std::string gameId_;
    bool testMode_ = true;
    std::vector<std::shared_ptr<InitializationListener>> initListeners_;

    std::vector<Request> requests_;  // in request order
    std::set<std::string> ready_;    // loaded full-screen units

    std::string bannerLoaded_;  // the loaded banner's unit, empty for none
    std::string bannerWanted_;  // a show waiting for this unit's load
    std::shared_ptr<BannerListener> bannerShown_;
    std::shared_ptr<ShowListener> showing_;
    TestAdScreen screen_;

    std::vector<std::function<void()>> queue_;
};

}  // namespace grubtide::services::ads
