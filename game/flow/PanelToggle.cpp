/*
 * Switches the active state of its own object through methods registered in Reflect; Toggle
 * inverts the object's current flag, so no separate state is kept.
 */
#include "game/flow/PanelToggle.h"

#include "engine/core/GameObject.h"

namespace grubtide {

void PanelToggle::Reflect(engine::Fields& f) {
    f.Method("Show", [this] { Show(); });
    f.Method("Hide", [this] { Hide(); });
    f.Method("Toggle", [this] { Toggle(); });
}

void PanelToggle::Show() {
    GetGameObject().SetActive(true);
}

void PanelToggle::Hide() {
    GetGameObject().SetActive(false);
}

void PanelToggle::Toggle() {
    GetGameObject().SetActive(!GetGameObject().ActiveSelf());
}

}  // namespace grubtide
