// A button that shows a rewarded ad and grants one heart (in either mode) when the ad has been
// watched to the end. One rewarded ad per load of the component: after a show the button stays
// off until something calls LoadAd again.
//
// One completed ad grants exactly one heart: the button gets ShowAd as its listener once, however
// many loaded notifications arrive, and each show grants at most once.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "services/ads/AdService.h"

namespace engine {
class Button;
}

namespace grubtide {

class RewardedAdsButton : public engine::Component {
public:
    engine::Ref<engine::Button> _showAdButton;
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _iOSAdUnitId = "Rewarded_iOS";  // held beside it; not used
    std::string _adUnitId;                      // the unit in use: _androidAdUnitId

    void OnLoad() override;
    void OnDestroy() override;
    void Reflect(engine::Fields& f) override;

    void LoadAd();
    void ShowAd();

    // Service notifications, on the main thread.
    void OnAdLoaded(const std::string& adUnitId);
    void OnAdFailedToLoad(const std::string& adUnitId, services::ads::LoadError error,
                          const std::string& message);
    void OnShowFailure(const std::string& adUnitId, services::ads::ShowError error,
                       const std::string& message);
    void OnShowStart(const std::string& /*adUnitId*/) {}
    void OnShowClick(const std::string& /*adUnitId*/) {}
    void OnShowComplete(const std::string& adUnitId, services::ads::ShowCompletionState state);

private:
    bool listening_ = false;      // ShowAd is the button's listener
    bool rewardPending_ = false;  // a show is out whose completion may grant a heart
};

}  // namespace grubtide
