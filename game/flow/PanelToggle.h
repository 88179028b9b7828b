// Shows and hides its own object from buttons: for panels no game component owns (the menu's
// test panel). The object may start hidden; the methods work either way.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class PanelToggle : public engine::Component {
public:
    void Show();
    void Hide();
    // Shows the object when hidden, hides it when shown (a line that folds out and back).
    void Toggle();
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
