// A clickable control: a tap on it (or a scripted click) fires onClick while interactable.
//
// A tap is a press and a release of the first finger over the same button; the button is found
// from the front-most control under the finger (that control's object or the nearest parent
// with a Button). The look: the target image (targetImage, else the Image on this object) is
// tinted by pressedColor while held under the finger, by disabledColor while not interactable,
// else by normalColor. The object's tag matters to game code (the pointer test's callers look
// for "Button"), not to the button itself. Taps still reach Input as touches.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Image;

class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    Ref<Image> targetImage;  // null: the Image on this object, if any
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // What a tap does: fires onClick if interactable and active. Returns whether it fired.
    bool Click();

    // The image the look applies to (see above); null if none.
    [[nodiscard]] Image* TargetImage() const;
    // The tint for the current state; `held` is whether the finger holds it down right now.
    [[nodiscard]] Color CurrentTint(bool held) const;

    void Reflect(Fields& f) override;
};

}  // namespace engine
