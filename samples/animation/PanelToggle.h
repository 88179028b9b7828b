// The animation sample's own component: a button that opens and closes a panel through the
// panel's Animator (engine/anim/Animator.h), whose "Open" parameter plays "SlideIn" when it
// turns true and "SlideOut" when it turns false. The rest of the sample is content alone: a
// heart that pulses in a loop, a star that fades in once on start, a sign that shakes.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace samples {

class PanelToggle : public engine::Component {
public:
    engine::Ref<engine::Animator> panel;

    void Toggle();

    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

private:
    int toggles_ = 0;
};

}  // namespace samples
