#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

Image* Button::TargetImage() const {
    if (Image* image = targetImage.Get()) {
        return image;
    }
    return GetGameObject().GetComponent<Image>();
}

Color Button::CurrentTint(bool held) const {
    if (!interactable) {
        return disabledColor;
    }
    return held ? pressedColor : normalColor;
}

void Button::Reflect(Fields& f) {
    f.Field("interactable", interactable);
    f.Field("onClick", onClick);
    f.Field("targetImage", targetImage);
    f.Field("normalColor", normalColor);
    f.Field("pressedColor", pressedColor);
    f.Field("disabledColor", disabledColor);
    f.Method("Click", [this] { Click(); });
}

}  // namespace engine
