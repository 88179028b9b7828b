// The scene's handle on the user-interface system, for components that keep a reference to an
// "event system" in content. It holds no state of its own: every call goes to Engine::GetUi().
// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class EventSystem : public Component {
public:
    // Every control under a screen point, front to back (see UiSystem::HitTest).
    [[nodiscard]] std::vector<UiHit> RaycastAll(Vec2 screenPoint) const;
    void RaycastAll(Vec2 screenPoint, std::vector<UiHit>& out) const;
    [[nodiscard]] bool IsPointerOverControl() const;
};

}  // namespace engine
