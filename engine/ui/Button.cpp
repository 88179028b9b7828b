#include "engine/ui/Button.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

void Button::Reflect(Fields& f) {
    f.Field("interactable", interactable);
    f.Field("onClick", onClick);
}

}  // namespace engine
