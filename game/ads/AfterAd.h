// Kept for scenes that reference it: holds the pause menu and the lose boundary and offers
// AdCooldown, which does nothing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace grubtide {

class Bounds;
class PauseMenu;

class AfterAd : public engine::Component {
public:
    engine::Ref<PauseMenu> pauseMenu;
    engine::Ref<Bounds> bounds;

    void Reflect(engine::Fields& f) override;

    void AdCooldown() {}
};

}  // namespace grubtide
