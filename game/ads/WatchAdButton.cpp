#include "game/ads/WatchAdButton.h"

#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/ads/InterstitialAd.h"
#include "game/flow/GameManager.h"

namespace grubtide {

void WatchAdButton::Reflect(engine::Fields& f) {
    f.Method("WatchAd", [this] { WatchAd(); });
}

void WatchAdButton::WatchAd() {
    GameManager* manager = GameManager::instance.Get();
    if (manager == nullptr || !manager->diableAd || manager->livesTracker < 1) {
        return;
    }
    // The game manager took its interstitial from the scene it first loaded in, which is gone
    // after a scene change: point it at this scene's "Ads" before it shows one.
    if (auto* ad = FindComponent<InterstitialAd>(GetEngine(), Objects::kAds)) {
        manager->_interstitialAd = ad;
    }
    manager->DisplayAd();
    manager->hearts += 1;
    manager->livesTracker -= 1;
}

}  // namespace grubtide
