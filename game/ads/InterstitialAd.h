// The interstitial ad on "Ads": the end panel prepares one, the watch-ad button shows it.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class InterstitialAd : public engine::Component {
public:
    bool watchedAd = false;

    void LoadAd();
    void ShowAd();
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
