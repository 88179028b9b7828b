/*
 * Loads a rewarded ad, enables the button when the ad is ready and adds a heart when it completes.
 * The cycle is LoadAd, OnAdLoaded, a tap that runs ShowAd, then OnShowComplete or OnShowFailure.
 * Two flags guard the reward: listening_ keeps the button from being wired twice, and
 * rewardPending_ is raised by a show and lowered by its outcome.
 */
#include "game/ads/RewardedAdsButton.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ads/AdServiceHost.h"
#include "game/ads/PostedAdListeners.h"
#include "game/flow/GameManager.h"

namespace grubtide {

void RewardedAdsButton::Reflect(engine::Fields& f) {
    f.Field("_showAdButton", _showAdButton);
    f.Field("_androidAdUnitId", _androidAdUnitId);
    f.Field("_iOSAdUnitId", _iOSAdUnitId);
    f.Field("_adUnitId", _adUnitId);
    f.Method("LoadAd", [this] { LoadAd(); });
    f.Method("ShowAd", [this] { ShowAd(); });
}

void RewardedAdsButton::OnLoad() {
    // Must come before LoadAd, which sends _adUnitId; any value set earlier is overwritten.
    _adUnitId = _androidAdUnitId;
    LoadAd();
}

void RewardedAdsButton::LoadAd() {
    AdServiceHost::Service(GetEngine())
        .Load(_adUnitId, std::make_shared<PostedLoadListener<RewardedAdsButton>>(*this));
    engine::Log::Info("Loading Rewarded Ad: " + _adUnitId);
}

void RewardedAdsButton::OnAdLoaded(const std::string& adUnitId) {
    engine::Log::Info("Ad Loaded: " + adUnitId);
    // An answer for another unit, or a missing button, changes nothing.
    if (adUnitId != _adUnitId || !_showAdButton) {
        return;
    }
    // A listener per load would show the ad once per listener on one tap, and each of those
    // shows would grant a heart.
    if (!listening_) {
        engine::Ref<RewardedAdsButton> self(this);
        _showAdButton->onClick.AddListener([self] {
            if (self) {
                self->ShowAd();
            }
        });
        listening_ = true;
    }
    _showAdButton->interactable = true;
}

void RewardedAdsButton::ShowAd() {
    if (_showAdButton) {
        // Switched off before the request, so a second tap cannot start another show of the same
        // ad.
        _showAdButton->interactable = false;
    }
    rewardPending_ = true;
    AdServiceHost::Service(GetEngine())
        .Show(_adUnitId, std::make_shared<PostedShowListener<RewardedAdsButton>>(*this));
    engine::Log::Info("Rewarded Ad shown: " + _adUnitId);
}

void RewardedAdsButton::OnShowComplete(const std::string& adUnitId,
                                       services::ads::ShowCompletionState state) {
    if (adUnitId != _adUnitId) {
        return;
    }
    // With 2 hearts, a completed show makes 3; a repeated notification then finds rewardPending_
    // false and leaves 3.
    const bool grant = rewardPending_ && state == services::ads::ShowCompletionState::Completed;
    // Cleared for every end state, so an ad that was not completed uses up the show without
    // granting a heart.
    rewardPending_ = false;
    GameManager* manager = GameManager::instance.Get();
    if (grant && manager != nullptr) {
        manager->hearts += 1;
        engine::Log::Info("Adwell Rewarded Ad Completed");
    }
}

void RewardedAdsButton::OnAdFailedToLoad(const std::string& adUnitId,
                                         services::ads::LoadError error,
                                         const std::string& message) {
    engine::Log::Warning("Error loading Ad Unit " + adUnitId + ": " +
                         std::string(services::ads::Name(error)) + " - " + message);
}

void RewardedAdsButton::OnShowFailure(const std::string& adUnitId, services::ads::ShowError error,
                                      const std::string& message) {
    // The failed show can no longer earn a heart; a failure of another unit leaves a pending
    // reward alone.
    if (adUnitId == _adUnitId) {
        rewardPending_ = false;
    }
    engine::Log::Warning("Error showing Ad Unit " + adUnitId + ": " +
                         std::string(services::ads::Name(error)) + " - " + message);
}

void RewardedAdsButton::OnDestroy() {
    if (_showAdButton) {
        _showAdButton->onClick.RemoveAllListeners();
    }
}

}  // namespace grubtide
