// Hides its object in a browser build, where a control makes no sense (a tab has no app to
// quit). Everywhere else it does nothing. `widen`, a control beside it, then takes the place it
// leaves: it spans both (the menu's Credits button over the width of Credits and Quit), so no
// gap shows where the hidden control stood. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class DesktopOnly : public engine::Component {
public:
    engine::Ref<engine::GameObject> widen;  // a control beside this one, or none

    void Reflect(engine::Fields& f) override;
    void OnLoad() override;
    // Hides the object now and widens `widen` over its place (what the browser build does on
    // load).
    void Hide();
};

}  // namespace grubtide
