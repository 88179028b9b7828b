#include "game/flow/PanelToggle.h"

#include "engine/core/GameObject.h"

namespace grubtide {

void PanelToggle::Reflect(engine::Fields& f) {
    f.Method("Show", [this] { Show(); });
    f.Method("Hide", [this] { Hide(); });
}

void PanelToggle::Show() {
    GetGameObject().SetActive(true);
}

void PanelToggle::Hide() {
    GetGameObject().SetActive(false);
}

}  // namespace grubtide
