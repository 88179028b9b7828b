#include "game/flow/DesktopOnly.h"

#include "engine/core/GameObject.h"

namespace grubtide {

void DesktopOnly::OnLoad() {
#ifdef __EMSCRIPTEN__
    GetGameObject().SetActive(false);
#endif
}

}  // namespace grubtide
