/*
 * Flips the "Open" parameter of a panel's Animator and reports the flips and the Animator's state.
 */
#include "PanelToggle.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"

namespace samples {

void PanelToggle::Toggle() {
    if (panel) {
        panel->SetBool("Open", !panel->GetBool("Open"));
        // Counts flips made, not calls: without a panel nothing is counted.
        ++toggles_;
    }
}

void PanelToggle::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Method("Toggle", [this] { Toggle(); });
}

void PanelToggle::WriteState(nlohmann::json& state) const {
    // Without a panel the same keys are written with resting values.
    state["toggles"] = toggles_;
    state["open"] = panel ? panel->GetBool("Open") : false;
    state["clip"] = panel ? panel->CurrentClip() : "";
    state["playing"] = panel ? panel->IsPlaying() : false;
}

}  // namespace samples
