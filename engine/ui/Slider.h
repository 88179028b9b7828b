// A horizontal slider: a value from 0 to 1 that a finger sets along the control's width, or a
// key or pad steps (UiSystem::Move left and right while it is selected).
//
// The control itself draws nothing; it shows its value through two optional children it keeps
// up to date: `fill`, an Image whose fill amount is the value, and `handle`, an object placed
// along the width (its local x goes from -size.x / 2 at 0 to size.x / 2 at 1). Put an Image on
// the slider's own object for the track. onValueChanged fires for every real change, from a
// finger, a key or code. Main thread only.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Image;

class Slider : public UiControl {
public:
    float value = 1.0f;
    float step = 0.1f;  // one key press or pad push
    bool interactable = true;
    Ref<Image> fill;
    Ref<GameObject> handle;
    Event onValueChanged;

    // Clamps to 0..1, shows it and fires onValueChanged when the value changed.
    void SetValue(float v);
    // The value under a screen point (logical field units, origin top left), as a finger sets it.
    void SetValueAt(Vec2 screenPoint);
    // One step up (+1) or down (-1).
    void Step(int direction) { SetValue(value + static_cast<float>(direction) * step); }

    void OnStart() override;
    void Reflect(Fields& f) override;

private:
    void Show();
};

}  // namespace engine
