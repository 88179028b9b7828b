/*
 * Runs a button's click and picks its image and tint. Click also notes scripted clicks in the
 * input journal, so that a replay can repeat them; clicks that come from input are not noted here.
 */
#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    Engine& engine = GetEngine();
    if (engine.GetInput().KeepsJournal() && !engine.GetUi().ClickingFromInput()) {
        // A replay finds the button again by name and by its place among buttons of that name.
        const std::string& name = GetGameObject().name;
        // Counts the active buttons of the same name that come earlier in the object list. With
        // three named Buy, the first inactive, clicking the third records 1.
        int ordinal = 0;
        for (const auto& o : engine.Objects()) {
            if (o.get() == &GetGameObject()) {
                break;
            }
            if (o->name == name && o->ActiveInHierarchy() && !o->IsDestroying() &&
                o->GetComponent<Button>() != nullptr) {
                ++ordinal;
            }
        }
        engine.GetInput().NoteClick(name, ordinal, engine.InFrame());
    }
    // Runs after the note, because handlers may change the very objects the ordinal counts.
    onClick.Invoke();
    return true;
}

Image* Button::TargetImage() const {
    if (Image* image = targetImage.Get()) {
        return image;
    }
    return GetGameObject().GetComponent<Image>();
}

// Not being interactable wins over being held.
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
