// Hides the pause panel ("Pause Panel", which must be active in the scene to be found) when
// the scene starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class PauseMenuDisabler : public engine::Component {
public:
    engine::Ref<engine::GameObject> pausePanel;  // filled on start

    void OnStart() override;
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
