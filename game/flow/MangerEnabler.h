// Switches its scene's game manager component on when the scene loads. Place it right after
// the game manager, before anything that needs the manager.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class GameManager;

class MangerEnabler : public engine::Component {
public:
    engine::Ref<GameManager> gameManager;  // scene value

    void OnLoad() override;
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
