/*
 * Requests interstitial ads and shows them on demand, with this component as the listener target
 * for both. Each show asks for the next ad straight away, so that a later ShowAd can find one
 * ready. The flow does not depend on the service's answers: failures are logged and the rest are
 * ignored.
 */
#include "game/ads/InterstitialAd.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ads/AdServiceHost.h"
#include "game/ads/PostedAdListeners.h"
#include "game/flow/GameManager.h"

namespace grubtide {

void InterstitialAd::Reflect(engine::Fields& f) {
    f.Field("_androidAdUnitId", _androidAdUnitId);
    f.Field("_iOsAdUnitId", _iOsAdUnitId);
    f.Field("watchedAd", watchedAd);
    f.Field("resumeButton", resumeButton);
    f.Method("LoadAd", [this] { LoadAd(); });
    f.Method("ShowAd", [this] { ShowAd(); });
}

void InterstitialAd::OnLoad() {
    // If this loads before the game manager, the first request is skipped; LoadAd can still be
    // called later.
    const GameManager* manager = GameManager::instance.Get();
    if (manager == nullptr) {
        engine::Log::Warning("InterstitialAd on \"" + GetGameObject().name +
                             "\": no game manager has loaded yet; no interstitial requested");
        return;
    }
    // A true value of this flag is what starts the request; with false, nothing loads until LoadAd
    // or ShowAd is called.
    if (manager->diableAd) {
        LoadAd();
    }
}

void InterstitialAd::LoadAd() {
    engine::Log::Info("Loading Ad: " + _androidAdUnitId);
    AdServiceHost::Service(GetEngine())
        .Load(_androidAdUnitId, std::make_shared<PostedLoadListener<InterstitialAd>>(*this));
    // Logged as the request leaves, before any answer.
    engine::Log::Info("Ad Loaded: " + _androidAdUnitId);
}

void InterstitialAd::ShowAd() {
    engine::Log::Info("Showing Ad: " + _androidAdUnitId);
    AdServiceHost::Service(GetEngine())
        .Show(_androidAdUnitId, std::make_shared<PostedShowListener<InterstitialAd>>(*this));
    LoadAd();  // the next one loads while this one shows
    // Done without waiting for the ad, so a failed show does not keep the player from continuing.
    if (resumeButton) {
        resumeButton->interactable = true;
    }
    // Records that a show was asked for, not that it succeeded; OnShowFailure leaves it set.
    watchedAd = true;
    engine::Log::Info("Ad shown: " + _androidAdUnitId);
}

void InterstitialAd::OnAdFailedToLoad(const std::string& adUnitId, services::ads::LoadError error,
                                      const std::string& message) {
    engine::Log::Warning("Error loading Ad Unit: " + adUnitId + " - " +
                         std::string(services::ads::Name(error)) + " - " + message);
}

void InterstitialAd::OnShowFailure(const std::string& adUnitId, services::ads::ShowError error,
                                   const std::string& message) {
    engine::Log::Warning("Error showing Ad Unit " + adUnitId + ": " +
                         std::string(services::ads::Name(error)) + " - " + message);
}

}  // namespace grubtide
