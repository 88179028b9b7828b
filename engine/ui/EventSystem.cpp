/*
 * Forwards hit tests and the pointer check to the engine's UiSystem, looking it up on each call
 * instead of keeping a pointer.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"

namespace engine {

std::vector<UiHit> EventSystem::RaycastAll(Vec2 screenPoint) const {
    return GetEngine().GetUi().HitTest(screenPoint);
}

void EventSystem::RaycastAll(Vec2 screenPoint, std::vector<UiHit>& out) const {
    GetEngine().GetUi().HitTest(screenPoint, out);
}

bool EventSystem::IsPointerOverControl() const {
    return GetEngine().GetUi().IsPointerOverControl();
}

}  // namespace engine
