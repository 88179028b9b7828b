// The interstitial ad on "Ads", used in hearts mode only: the end panel asks for one (LoadAd),
// the game manager's DisplayAd shows it (ShowAd), and showing makes the continue button live.
// Nothing waits for the ad's outcome and the ad grants nothing by itself.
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

class InterstitialAd : public engine::Component {
public:
    std::string _androidAdUnitId = "Interstitial_Android";  // used on every platform
    std::string _iOsAdUnitId = "Interstitial_iOS";          // held beside it; not used
    // True from a show until the player continues (the lose boundary clears it).
    bool watchedAd = false;
    engine::Ref<engine::Button> resumeButton;  // the end panel's continue button

    // In hearts mode, requests the first interstitial. GameManager.instance must exist.
    void OnLoad() override;
    void Reflect(engine::Fields& f) override;

    void LoadAd();
    // Shows the loaded interstitial and at once requests the next one.
    void ShowAd();

    // Service notifications, on the main thread.
    void OnAdLoaded(const std::string& /*adUnitId*/) {}
    void OnAdFailedToLoad(const std::string& adUnitId, services::ads::LoadError error,
                          const std::string& message);
    void OnShowFailure(const std::string& adUnitId, services::ads::ShowError error,
                       const std::string& message);
    void OnShowStart(const std::string& /*adUnitId*/) {}
    void OnShowClick(const std::string& /*adUnitId*/) {}
    void OnShowComplete(const std::string& /*adUnitId*/,
                        services::ads::ShowCompletionState /*state*/) {}
};

}  // namespace grubtide
