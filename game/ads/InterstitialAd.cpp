#include "game/ads/InterstitialAd.h"

namespace grubtide {

void InterstitialAd::Reflect(engine::Fields& f) {
    f.Field("watchedAd", watchedAd);
    f.Method("LoadAd", [this] { LoadAd(); });
    f.Method("ShowAd", [this] { ShowAd(); });
}

// Loading and showing arrive with the ad service.
void InterstitialAd::LoadAd() {}
void InterstitialAd::ShowAd() {}

}  // namespace grubtide
