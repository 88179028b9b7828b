/*
 * Gives a control its rectangle, its Canvas and its place in the UI system's list. Pointer tests
 * go through ResolveCanvas, which keeps its answer per structure version, while GetCanvas walks
 * the parents on each call and does not ask whether the Canvas is enabled.
 */
#include "engine/ui/UiControl.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

UiRect UiControl::Rect() const {
    const Vec3 position = GetTransform().Position();
    const Vec3 scale = GetTransform().LossyScale();
    // A mirrored object has a negative scale, and fabs keeps the halves positive: size 100 at
    // scale -2 gives 100.
    return {position.XY(),
            {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f}};
}

const Canvas* UiControl::GetCanvas() const {
    for (const GameObject* o = &GetGameObject(); o != nullptr; o = o->GetTransform().Parent()) {
        if (const Canvas* c = o->GetComponent<Canvas>()) {
            return c;
        }
    }
    return nullptr;
}

bool UiControl::CanvasVisible() const {
    const Canvas* nearest = nullptr;
    return ResolveCanvas(&nearest);
}

bool UiControl::ResolveCanvas(const Canvas** nearest) const {
    const std::uint64_t version = GetEngine().StructureVersion();
    if (canvasVersion_ != version) {
        canvasVersion_ = version;
        canvas_ = nullptr;
        canvasVisible_ = true;
        // The walk goes on past the nearest Canvas, because a disabled one higher up hides the
        // control too.
        for (const GameObject* o = &GetGameObject(); o != nullptr && canvasVisible_;
             o = o->GetTransform().Parent()) {
            for (const auto& c : o->Components()) {
                auto* canvas = dynamic_cast<const Canvas*>(c.get());
                if (canvas == nullptr || canvas->IsRemoved()) {
                    continue;
                }
                if (!canvas->Enabled()) {
                    canvasVisible_ = false;
                    break;
                }
                if (canvas_ == nullptr) {
                    canvas_ = canvas;
                }
            }
        }
    }
    *nearest = canvasVisible_ ? canvas_ : nullptr;
    return canvasVisible_;
}

void UiControl::OnEnable() {
    // Registered before the hook runs and unregistered after its counterpart, so both hooks find
    // the control in the list.
    GetEngine().GetUi().Register(*this);
    OnControlEnable();
}

void UiControl::OnDisable() {
    OnControlDisable();
    GetEngine().GetUi().Unregister(*this);
}

void UiControl::Reflect(Fields& f) {
    f.Field("size", size);
    f.Field("raycastTarget", raycastTarget);
    f.Field("sortingOrder", sortingOrder);
}

}  // namespace engine
