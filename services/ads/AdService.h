// The ad service the game talks to: start-up with a game id and a test-mode flag, banner,
// interstitial and rewarded ad units by id, and the notifications of each request.
//
// Threads: a provider may call listeners and handlers on any thread, but never inside the call
// that made the request (a load never answers before Load returns). Game code must not touch
// components from a listener: the game wraps each listener so its calls are posted to the main
// thread (game/ads/PostedAdListeners.h). A provider keeps a listener only until it has
// delivered the request's last notification.
// Lifetime: a provider is destroyed on the thread that owns it, after its last use; pending
// requests are then dropped without notification.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace grubtide::services::ads {

enum class InitializationError { Unknown, InternalError, InvalidArgument, NotSupported };
enum class LoadError { Unknown, NotInitialized, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    AlreadyShowing,
    InternalError
};
// How a full-screen show ended: watched to the end, closed early, or not known.
enum class ShowCompletionState { Skipped, Completed, Unknown };
enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
    Center
};

// The names the game writes into its log lines ("NoFill", "Completed", "BottomCenter").
[[nodiscard]] std::string_view Name(InitializationError error);
[[nodiscard]] std::string_view Name(LoadError error);
[[nodiscard]] std::string_view Name(ShowError error);
[[nodiscard]] std::string_view Name(ShowCompletionState state);
[[nodiscard]] std::string_view Name(BannerPosition position);
// Parses a position name as Name() writes it; false for anything else.
[[nodiscard]] bool ParseBannerPosition(std::string_view name, BannerPosition* out);

// Told once how a start-up ended.
class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

// Told once how a full-screen load ended.
class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& adUnitId, LoadError error,
                                  const std::string& message) = 0;
};

// Told how a full-screen show goes: a failure (and nothing else), or a start, any number of
// clicks and one completion.
class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void OnShowFailure(const std::string& adUnitId, ShowError error,
                               const std::string& message) = 0;
    virtual void OnShowStart(const std::string& adUnitId) = 0;
    virtual void OnShowClick(const std::string& adUnitId) = 0;
    virtual void OnShowComplete(const std::string& adUnitId, ShowCompletionState state) = 0;
};

// Banner notifications: loaded or failed (with a message) for a load; clicked, shown and
// hidden for the banner most recently shown.
class BannerListener {
public:
    virtual ~BannerListener() = default;
    virtual void OnBannerLoaded() {}
    virtual void OnBannerError(const std::string& /*message*/) {}
    virtual void OnBannerClicked() {}
    virtual void OnBannerShown() {}
    virtual void OnBannerHidden() {}
};

class AdService {
public:
    virtual ~AdService() = default;

    // Whether this device can show ads at all; false makes every request fail.
    [[nodiscard]] virtual bool IsSupported() const = 0;
    // True once a start-up has completed.
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    // Starts the service. Requests made before the start-up ends wait for it. A second call
    // while starting or started only tells its listener the outcome.
    virtual void Initialize(std::string gameId, bool testMode,
                            std::shared_ptr<InitializationListener> listener) = 0;

    // Loads one full-screen ad (interstitial or rewarded) of an ad unit.
    virtual void Load(std::string adUnitId, std::shared_ptr<LoadListener> listener) = 0;
    // Shows the loaded ad of an ad unit; the ad is used up by the show.
    virtual void Show(std::string adUnitId, std::shared_ptr<ShowListener> listener) = 0;

    // Where the banner appears; applies to the next banner shown and to one on screen.
    virtual void SetBannerPosition(BannerPosition position) = 0;
    // Loads the banner of an ad unit: OnBannerLoaded or OnBannerError follows.
    virtual void LoadBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) = 0;
    // Shows the banner of an ad unit, at once if loaded, else as soon as a load of it ends.
    virtual void ShowBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) = 0;
    // Takes the banner off the screen; it stays loaded and can be shown again.
    virtual void HideBanner() = 0;
};

}  // namespace grubtide::services::ads
