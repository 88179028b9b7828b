// The banner: placed and requested on start; a loaded banner makes the hide button live, and a
// scene button may show it (ShowBannerAd). Hiding keeps it loaded.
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

class BannerAd : public engine::Component {
public:
    engine::Ref<engine::Button> _loadBannerButton;  // only cleared on destroy
    engine::Ref<engine::Button> _hideBannerButton;
    // A position name of the ad service: "TopLeft", "TopCenter", "TopRight", "BottomLeft",
    // "BottomCenter", "BottomRight" or "Center". An unknown name is logged on load and the
    // banner goes to the bottom centre.
    std::string _bannerPosition = "BottomCenter";
    std::string _androidAdUnitId = "Banner_Android";
    std::string _iOSAdUnitId = "Banner_iOS";  // held beside it; not used

    void OnLoad() override;
    void OnStart() override;
    void OnDestroy() override;
    void Reflect(engine::Fields& f) override;

    void LoadBanner();
    void ShowBannerAd();

    // Service notifications, on the main thread. Every loaded notification adds one more hide
    // listener: two loads before a hide hide the banner twice, which leaves it hidden.
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);
    void OnBannerClicked() {}
    void OnBannerShown() {}
    void OnBannerHidden() {}

private:
    void HideBannerAd();

    services::ads::BannerPosition position_ = services::ads::BannerPosition::BottomCenter;
};

}  // namespace grubtide
