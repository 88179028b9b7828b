#include "game/flow/DesktopOnly.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/UiControl.h"

namespace grubtide {

void DesktopOnly::Reflect(engine::Fields& f) {
    f.Field("widen", widen);
}

void DesktopOnly::OnLoad() {
#ifdef __EMSCRIPTEN__
    Hide();
#endif
}

void DesktopOnly::Hide() {
    engine::GameObject& self = GetGameObject();
    engine::GameObject* other = widen.Get();
    const auto* mine = self.GetComponent<engine::UiControl>();
    auto* theirs = other != nullptr ? other->GetComponent<engine::UiControl>() : nullptr;
    if (mine != nullptr && theirs != nullptr) {
        // Both sit side by side under the same parent: the widened one runs from the outer
        // edge of either to the outer edge of the other.
        const engine::Vec3 at = self.GetTransform().LocalPosition();
        engine::Vec3 place = other->GetTransform().LocalPosition();
        const float left = std::min(at.x - mine->size.x / 2, place.x - theirs->size.x / 2);
        const float right = std::max(at.x + mine->size.x / 2, place.x + theirs->size.x / 2);
        place.x = (left + right) / 2;
        other->GetTransform().SetLocalPosition(place);
        theirs->size.x = right - left;
    }
    self.SetActive(false);
}

}  // namespace grubtide
