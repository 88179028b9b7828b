/*
 * Simulates an ad service with timers and queued callbacks. Initialize starts a countdown, and
 * loads requested before it ends wait in a list. Tick runs the countdowns, turns due requests into
 * a ready unit, a loaded banner or a failure, advances the full-screen ad and then runs the queued
 * callbacks. Show uses up a ready unit and fills the screen state until CloseFullScreen ends it.
 * Banners take their own path, where a show may be asked for before its load has finished. Faults
 * are read when a step is reached, so changing them also affects requests still waiting.
 */
#include "services/ads/TestAdProvider.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace grubtide::services::ads {

namespace {
constexpr const char* kUnsupported = "ads are not supported on this device";
constexpr const char* kNotInitialized = "the ad service is not initialized";
}  // namespace

std::map<std::string, AdFormat> DefaultAdUnits() {
    return {{"Banner_Android", AdFormat::Banner},
            {"Banner_iOS", AdFormat::Banner},
            {"Interstitial_Android", AdFormat::Interstitial},
            {"Interstitial_iOS", AdFormat::Interstitial},
            {"Rewarded_Android", AdFormat::Rewarded},
            {"Rewarded_iOS", AdFormat::Rewarded}};
}

TestAdProvider::TestAdProvider(AdFaults faults, TestAdTiming timing,
                               std::map<std::string, AdFormat> units)
    : faults_(faults), timing_(timing), units_(std::move(units)) {}

TestAdProvider::~TestAdProvider() = default;

std::optional<AdFormat> TestAdProvider::FormatOf(const std::string& unit) const {
    const auto it = units_.find(unit);
    return it != units_.end() ? std::optional(it->second) : std::nullopt;
}

// The lambda must own what it uses: it runs in a Tick, after the arguments or Request it was built
// from may be gone. Callers therefore capture copies of the strings and of the listener's
// shared_ptr, which also keeps the listener alive until then.
void TestAdProvider::Post(std::function<void()> notification) {
    queue_.push_back(std::move(notification));
}

void TestAdProvider::Initialize(std::string gameId, bool testMode,
                                std::shared_ptr<InitializationListener> listener) {
    if (!listener) {
        return;
    }
    if (!IsSupported()) {
        Post([listener] {
            listener->OnInitializationFailed(InitializationError::NotSupported, kUnsupported);
        });
        return;
    }
    // Ready and Starting are checked before the game id, so a repeated call joins the first
    // start-up whatever id it passes, and its gameId and testMode are ignored.
    if (init_ == InitState::Ready) {
        Post([listener] { listener->OnInitializationComplete(); });
        return;
    }
    if (init_ == InitState::Starting) {
        initListeners_.push_back(std::move(listener));
        return;
    }
    if (gameId.empty()) {
        Post([listener] {
            listener->OnInitializationFailed(InitializationError::InvalidArgument,
                                             "the game id is empty");
        });
        return;
    }
    // A start after a failed one tries again.
    gameId_ = std::move(gameId);
    testMode_ = testMode;
    init_ = InitState::Starting;
    initRemaining_ = timing_.initSeconds;
    initListeners_.push_back(std::move(listener));
}

// Ends the start-up either way. The start-up listeners are posted before any waiting request is
// failed, so they hear of the failure first.
void TestAdProvider::FinishStartUp() {
    auto listeners = std::move(initListeners_);
    initListeners_.clear();
    if (faults_.initError) {
        init_ = InitState::Failed;
        for (auto& l : listeners) {
            Post([l] {
                l->OnInitializationFailed(InitializationError::InternalError,
                                          "test mode: the start-up failure is switched on");
            });
        }
        // Requests that waited for the start-up fail with it.
        auto waiting = std::move(requests_);
        requests_.clear();
        for (auto& r : waiting) {
            FailRequest(r, LoadError::NotInitialized, kNotInitialized);
        }
        return;
    }
    init_ = InitState::Ready;
    for (auto& l : listeners) {
        Post([l] { l->OnInitializationComplete(); });
    }
    // These requests came in before the start-up ended and have not been counting. Each gets its
    // full load time from here, so time waited earlier does not shorten it.
    for (auto& r : requests_) {
        r.timing = true;
        r.remaining = timing_.loadSeconds;
    }
}

// Picks the listener that matches the request's kind. A banner listener receives only the message,
// so the error code and the unit are dropped for it.
void TestAdProvider::FailRequest(const Request& request, LoadError error,
                                 const std::string& message) {
    const std::string unit = request.unit;
    if (request.load) {
        auto l = request.load;
        Post([l, unit, error, message] { l->OnAdFailedToLoad(unit, error, message); });
    } else if (request.banner) {
        auto l = request.banner;
        Post([l, message] { l->OnBannerError(message); });
    }
}

void TestAdProvider::Load(std::string adUnitId, std::shared_ptr<LoadListener> listener) {
    if (!listener) {
        return;
    }
    Request r{std::move(adUnitId), std::move(listener), nullptr, 0.0, false};
    const auto format = FormatOf(r.unit);
    if (!IsSupported()) {
        FailRequest(r, LoadError::NotInitialized, kUnsupported);
    } else if (!format) {
        FailRequest(r, LoadError::InvalidArgument, "unknown ad unit \"" + r.unit + "\"");
    } else if (*format == AdFormat::Banner) {
        FailRequest(r, LoadError::InvalidArgument,
                    "\"" + r.unit + "\" is a banner unit; load it as a banner");
    } else if (init_ == InitState::Failed) {
        FailRequest(r, LoadError::NotInitialized, kNotInitialized);
    } else {
        // Before Ready the request is kept with its timer stopped, even when Initialize has not
        // been called yet; FinishStartUp starts the timer or fails the request.
        r.timing = init_ == InitState::Ready;
        r.remaining = timing_.loadSeconds;
        requests_.push_back(std::move(r));
    }
}

void TestAdProvider::LoadBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) {
    if (!listener) {
        return;
    }
    Request r{std::move(adUnitId), nullptr, std::move(listener), 0.0, false};
    // An empty optional compares unequal to any format, so the single test against Banner below
    // rejects unknown units and full-screen units alike.
    const auto format = FormatOf(r.unit);
    if (!IsSupported()) {
        FailRequest(r, LoadError::NotInitialized, kUnsupported);
    } else if (format != AdFormat::Banner) {
        FailRequest(r, LoadError::InvalidArgument, "unknown banner ad unit \"" + r.unit + "\"");
    } else if (init_ == InitState::Failed) {
        FailRequest(r, LoadError::NotInitialized, kNotInitialized);
    } else {
        r.timing = init_ == InitState::Ready;
        r.remaining = timing_.loadSeconds;
        requests_.push_back(std::move(r));
    }
}

// Settles a request whose timer has run out. The load error wins when both load faults are on.
// Ready units form a set, so loading one unit twice before showing it leaves one ad to show,
// though both listeners are told it loaded.
void TestAdProvider::FinishRequest(Request& r) {
    if (faults_.loadError) {
        FailRequest(r, LoadError::InternalError, "test mode: the load error is switched on");
        return;
    }
    if (faults_.noFill) {
        FailRequest(r, LoadError::NoFill, "test mode: no ad to fill \"" + r.unit + "\"");
        return;
    }
    if (r.load) {
        ready_.insert(r.unit);
        auto l = r.load;
        const std::string unit = r.unit;
        Post([l, unit] { l->OnAdLoaded(unit); });
        return;
    }
    bannerLoaded_ = r.unit;
    auto l = r.banner;
    Post([l] { l->OnBannerLoaded(); });
    // A show asked for before this load ended happens now, after OnBannerLoaded is queued, so the
    // listeners hear loaded before shown. A failed load leaves the wish in place for a later load
    // of the same unit.
    if (bannerWanted_ == bannerLoaded_) {
        ShowLoadedBanner();
    }
}

void TestAdProvider::Show(std::string adUnitId, std::shared_ptr<ShowListener> listener) {
    if (!listener) {
        return;
    }
    const auto fail = [this, &adUnitId, &listener](ShowError error, std::string message) {
        Post([l = listener, unit = adUnitId, error, message = std::move(message)] {
            l->OnShowFailure(unit, error, message);
        });
    };
    const auto format = FormatOf(adUnitId);
    if (!IsSupported()) {
        fail(ShowError::NotInitialized, kUnsupported);
    } else if (init_ != InitState::Ready) {
        fail(ShowError::NotInitialized, kNotInitialized);
    } else if (!format || *format == AdFormat::Banner) {
        fail(ShowError::InvalidArgument, "unknown full-screen ad unit \"" + adUnitId + "\"");
    } else if (screen_.fullScreen) {
        // Refused before the ready set is touched, so a loaded ad survives this failure and can be
        // shown once the current one closes.
        fail(ShowError::AlreadyShowing, "another full-screen ad is showing");
    } else if (!ready_.contains(adUnitId)) {
        fail(ShowError::NotReady, "no ad is loaded for \"" + adUnitId + "\"");
    } else if (faults_.showError) {
        ready_.erase(adUnitId);  // the ad that failed to play is used up
        fail(ShowError::VideoPlayerError, "test mode: the show error is switched on");
    } else {
        ready_.erase(adUnitId);
        screen_.fullScreen = true;
        screen_.format = *format;
        screen_.unit = adUnitId;
        screen_.seconds = 0.0;
        // With the default timing a rewarded ad gets 5.0 seconds and may be closed at once, while
        // an interstitial gets 3.0 and stays closed to the player until Tick has counted them. A
        // countdown of zero or less opens it immediately.
        screen_.length =
            *format == AdFormat::Rewarded ? timing_.videoSeconds : timing_.closeAfterSeconds;
        screen_.watched = false;
        screen_.canClose = *format == AdFormat::Rewarded || screen_.length <= 0.0;
        showing_ = listener;
        Post([l = listener, unit = adUnitId] { l->OnShowStart(unit); });
    }
}

bool TestAdProvider::IsReady(const std::string& adUnitId) const {
    return ready_.contains(adUnitId);
}

bool TestAdProvider::CloseFullScreen() {
    if (!screen_.fullScreen || !screen_.canClose) {
        return false;
    }
    // Closing a rewarded ad after 4 of its 5 seconds gives Skipped, and after 5 gives Completed.
    // An interstitial cannot get here before its countdown is over, so it is Completed.
    const ShowCompletionState state = screen_.format == AdFormat::Rewarded && !screen_.watched
                                          ? ShowCompletionState::Skipped
                                          : ShowCompletionState::Completed;
    // The listener and unit are copied into the notification before the lines below reset them.
    Post([l = showing_, unit = screen_.unit, state] { l->OnShowComplete(unit, state); });
    showing_.reset();
    screen_.fullScreen = false;
    screen_.unit.clear();
    return true;
}

void TestAdProvider::ClickFullScreen() {
    if (screen_.fullScreen) {
        // No null check is needed: Show refuses a null listener, and showing_ is set and reset
        // together with fullScreen.
        Post([l = showing_, unit = screen_.unit] { l->OnShowClick(unit); });
    }
}

void TestAdProvider::SetBannerPosition(BannerPosition position) {
    screen_.bannerPosition = position;
}

void TestAdProvider::ShowLoadedBanner() {
    bannerWanted_.clear();
    screen_.bannerVisible = true;
    screen_.bannerUnit = bannerLoaded_;
    if (bannerShown_) {
        Post([l = bannerShown_] { l->OnBannerShown(); });
    }
}

// The new listener takes over at once, also for clicks and hiding of a banner that is already up.
// This does not start a load; a unit that is not the loaded one is only remembered, replacing any
// earlier wish.
void TestAdProvider::ShowBanner(std::string adUnitId, std::shared_ptr<BannerListener> listener) {
    bannerShown_ = std::move(listener);
    if (!bannerLoaded_.empty() && bannerLoaded_ == adUnitId) {
        ShowLoadedBanner();
    } else {
        bannerWanted_ = std::move(adUnitId);  // shown when its load ends
    }
}

// Also cancels a show still waiting for its load. The loaded banner is kept, so ShowBanner can
// bring it back without another load.
void TestAdProvider::HideBanner() {
    bannerWanted_.clear();
    if (!screen_.bannerVisible) {
        return;
    }
    screen_.bannerVisible = false;
    if (bannerShown_) {
        Post([l = bannerShown_] { l->OnBannerHidden(); });
    }
}

void TestAdProvider::ClickBanner() {
    if (screen_.bannerVisible && bannerShown_) {
        Post([l = bannerShown_] { l->OnBannerClicked(); });
    }
}

void TestAdProvider::Tick(double realSeconds) {
    const double dt = std::max(realSeconds, 0.0);
    // A Tick that ends the start-up spends none of its time on loads. With the defaults, Tick(1.0)
    // finishes the 0.25 second start-up, and a waiting load still needs 0.5 seconds from the next
    // Tick on.
    if (init_ == InitState::Starting) {
        initRemaining_ -= dt;
        if (initRemaining_ <= 0.0) {
            FinishStartUp();
        }
    } else {
        // Due requests finish in request order.
        std::vector<Request> due;
        for (auto& r : requests_) {
            if (r.timing) {
                r.remaining -= dt;
            }
        }
        // Requests that stay move to the front and due ones to the back, each group in its old
        // order. With 0.1, 0.2 and 0.5 seconds left, a Tick of 0.3 keeps the third and finishes
        // the first, then the second.
        auto split = std::stable_partition(
            requests_.begin(), requests_.end(),
            [](const Request& r) { return !(r.timing && r.remaining <= 0.0); });
        std::move(split, requests_.end(), std::back_inserter(due));
        requests_.erase(split, requests_.end());
        for (auto& r : due) {
            FinishRequest(r);
        }
    }
    if (screen_.fullScreen) {
        screen_.seconds += dt;
        if (screen_.seconds >= screen_.length) {
            screen_.watched = screen_.format == AdFormat::Rewarded;
            screen_.canClose = true;
        }
    }
    // Listeners may make new requests; those are answered by a later Tick.
    auto deliver = std::move(queue_);
    // The queue is emptied before delivery because a callback may call Post, and growing the
    // vector being looped over would invalidate the loop. The clear is there because a moved-from
    // vector has no guaranteed content.
    queue_.clear();
    for (auto& n : deliver) {
        n();
    }
}

}  // namespace grubtide::services::ads
