/*
 * Turns a finger position or a step into a value from 0 to 1 and pushes it into the optional fill
 * and handle. SetValueAt and Step both go through SetValue, which rounds, redraws and then raises
 * the event.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace engine {

void Slider::SetValue(float v) {
    // NaN or infinity keeps the current value.
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : value;
    // Steps of 0.1 add up to 0.30000001; keep values on a clean grid of thousandths.
    v = std::round(v * 1000.0f) / 1000.0f;
    const bool changed = v != value;
    value = v;
    Show();
    if (changed) {
        onValueChanged.Invoke();
    }
}

void Slider::SetValueAt(Vec2 screenPoint) {
    const Canvas* canvas = GetCanvas();
    Vec2 p{screenPoint.x, kFieldHeight - screenPoint.y};
    if (canvas != nullptr && canvas->worldSpace) {
        p = ScreenToWorld(GetEngine(), {screenPoint.x, screenPoint.y, 0.0f}).XY();
    }
    const UiRect r = Rect();
    if (r.half.x <= 0.0f) {
        return;
    }
    SetValue((p.x - (r.centre.x - r.half.x)) / (2.0f * r.half.x));
}

void Slider::OnStart() {
    // Content may hold a value out of range; it is corrected here without raising onValueChanged.
    value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    Show();
}

void Slider::Show() {
    if (fill) {
        fill->fillAmount = value;
    }
    if (handle) {
        Vec3 local = handle->GetTransform().LocalPosition();
        // With size.x 200, a value of 0.75 puts the handle at local x 50.
        local.x = (value - 0.5f) * size.x;
        handle->GetTransform().SetLocalPosition(local);
    }
}

void Slider::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("value", value);
    f.Field("step", step);
    f.Field("interactable", interactable);
    f.Field("fill", fill);
    f.Field("handle", handle);
    f.Field("onValueChanged", onValueChanged);
}

}  // namespace engine
