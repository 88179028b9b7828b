/*
 * Places and requests a banner when the component starts, then reacts to the service's answers.
 * OnLoad settles the position, OnStart hands it to the service and calls LoadBanner, and the
 * answers come back through listeners that post to this component. A loaded banner wires the hide
 * button, while ShowBannerAd is a separate call offered by name through Reflect.
 */
#include "game/ads/BannerAd.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ads/AdServiceHost.h"
#include "game/ads/PostedAdListeners.h"

namespace grubtide {

void BannerAd::Reflect(engine::Fields& f) {
    f.Field("_loadBannerButton", _loadBannerButton);
    f.Field("_hideBannerButton", _hideBannerButton);
    f.Field("_bannerPosition", _bannerPosition);
    f.Field("_androidAdUnitId", _androidAdUnitId);
    f.Field("_iOSAdUnitId", _iOSAdUnitId);
    f.Method("LoadBanner", [this] { LoadBanner(); });
    f.Method("ShowBannerAd", [this] { ShowBannerAd(); });
}

void BannerAd::OnLoad() {
    if (!services::ads::ParseBannerPosition(_bannerPosition, &position_)) {
        engine::Log::Warning("BannerAd on \"" + GetGameObject().name + "\": _bannerPosition \"" +
                             _bannerPosition +
                             "\" is not a banner position (TopLeft, TopCenter, TopRight, "
                             "BottomLeft, BottomCenter, BottomRight, Center); using BottomCenter");
        position_ = services::ads::BannerPosition::BottomCenter;
    }
}

void BannerAd::OnStart() {
    // OnLoad has already left a usable value here: a misspelt name such as "Botom" arrives as
    // BottomCenter.
    AdServiceHost::Service(GetEngine()).SetBannerPosition(position_);
    LoadBanner();
}

void BannerAd::LoadBanner() {
    engine::Log::Info("Banner Ad loaded");
    AdServiceHost::Service(GetEngine())
        .LoadBanner(_androidAdUnitId, std::make_shared<PostedBannerListener<BannerAd>>(*this));
    // Logged once the request is handed over; the outcome is known only when OnBannerLoaded or
    // OnBannerError runs in a later frame.
    engine::Log::Info("Loaded Banner Ad");
}

void BannerAd::OnBannerLoaded() {
    engine::Log::Info("Banner loaded");
    if (_hideBannerButton) {
        // The listener checks a Ref instead of holding a bare this, so a click that comes after
        // the component is gone does nothing.
        engine::Ref<BannerAd> self(this);
        _hideBannerButton->onClick.AddListener([self] {
            if (self) {
                self->HideBannerAd();
            }
        });
        _hideBannerButton->interactable = true;
    }
}

void BannerAd::OnBannerError(const std::string& message) {
    engine::Log::Warning("Banner Error: " + message);
}

void BannerAd::ShowBannerAd() {
    engine::Log::Info("Showing Banner Ad");
    AdServiceHost::Service(GetEngine())
        .ShowBanner(_androidAdUnitId, std::make_shared<PostedBannerListener<BannerAd>>(*this));
    engine::Log::Info("Banner Ad shown");
}

void BannerAd::HideBannerAd() {
    AdServiceHost::Service(GetEngine()).HideBanner();
}

void BannerAd::OnDestroy() {
    // Scene-bound calls go too: nothing may call into a banner component that is gone.
    if (_loadBannerButton) {
        _loadBannerButton->onClick.RemoveAll();
    }
    if (_hideBannerButton) {
        _hideBannerButton->onClick.RemoveAll();
    }
}

}  // namespace grubtide
