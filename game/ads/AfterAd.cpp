/*
 * Offers the two scene references and the empty AdCooldown to the engine by name.
 */
#include "game/ads/AfterAd.h"

#include "game/flow/PauseMenu.h"
#include "game/loss/Bounds.h"

namespace grubtide {

void AfterAd::Reflect(engine::Fields& f) {
    f.Field("pauseMenu", pauseMenu);
    f.Field("bounds", bounds);
    f.Method("AdCooldown", [this] { AdCooldown(); });
}

}  // namespace grubtide
