// The end panel's watch-ad button: in hearts mode, while the game manager's livesTracker
// allows it, shows an interstitial and grants one heart at once, whatever becomes of the ad.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class WatchAdButton : public engine::Component {
public:
    void Reflect(engine::Fields& f) override;

    void WatchAd();
};

}  // namespace grubtide
