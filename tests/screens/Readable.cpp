/*
 * Takes stock of the live UI: it walks the engine's texts, input fields, buttons and sliders and
 * copies those that pass its filters into plain structs. Labels and tap targets share one test for
 * being covered, which probes the centre of a control with the UI system's own hit test. The
 * results hold copies of names, texts and rectangles, so a caller can keep them after the run has
 * ended.
 */
#include "Readable.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace screens {

namespace {

bool IsAncestorOrSelf(const engine::GameObject* maybe, const engine::GameObject* of) {
    for (const engine::GameObject* o = of; o != nullptr; o = o->GetTransform().Parent()) {
        if (o == maybe) {
            return true;
        }
    }
    return false;
}

// Whether nothing covers a control: the front-most control at its centre, if any, is the
// control's own object, button, card or panel.
bool Uncovered(engine::Engine& e, const engine::UiControl& c) {
    const engine::UiRect r = c.Rect();
    // Control rectangles have y up while the hit test takes y down, hence the flip: a centre 100
    // above the bottom is probed at kFieldHeight - 100.
    const auto hits = e.GetUi().HitTest({r.centre.x, engine::kFieldHeight - r.centre.y});
    return hits.empty() || IsAncestorOrSelf(hits.front().object, &c.GetGameObject());
}

// An empty string counts as blank too, since the search then finds nothing.
bool Blank(const std::string& text) {
    return text.find_first_not_of(" \n") == std::string::npos;
}

bool OnScreen(const engine::UiRect& r) {
    return r.centre.x >= 0.0f && r.centre.x <= engine::kFieldWidth && r.centre.y >= 0.0f &&
           r.centre.y <= engine::kFieldHeight;
}

}  // namespace

std::vector<Label> ReadableLabels(engine::Engine& e) {
    std::vector<Label> out;
    for (engine::Text* t : e.FindObjectsOfType<engine::Text>()) {
        if (t->Enabled() && t->CanvasVisible() && t->color.a > 0.0f && !Blank(t->text) &&
            Uncovered(e, *t)) {
            // A best-fit label counts at the least size it may shrink to: size 48 with a minimum
            // of 30 gives 30. A minimum of zero is ignored, or the label would be reported at size
            // 0.
            const bool fits = t->bestFit && t->minFontSize > 0.0f;
            out.push_back({t->GetGameObject().name, t->text, t->color, t->Rect(),
                           fits ? std::min(t->fontSize, t->minFontSize) : t->fontSize});
        }
    }
    for (engine::InputField* f : e.FindObjectsOfType<engine::InputField>()) {
        const bool empty = f->text.empty();
        const std::string& shown = empty ? f->placeholder : f->text;
        if (f->Enabled() && f->CanvasVisible() && !Blank(shown) && Uncovered(e, *f)) {
            out.push_back({f->GetGameObject().name, shown,
                           empty ? f->placeholderColor : f->textColor, f->Rect(), f->fontSize});
        }
    }
    return out;
}

std::vector<TapTarget> TapTargets(engine::Engine& e) {
    std::vector<TapTarget> out;
    const auto add = [&](const engine::UiControl& c) {
        if (c.IsActiveAndEnabled() && c.CanvasVisible() && c.raycastTarget && OnScreen(c.Rect()) &&
            Uncovered(e, c)) {
            out.push_back({c.GetGameObject().name, c.Rect()});
        }
    };
    for (engine::Button* b : e.FindObjectsOfType<engine::Button>()) {
        // Checked here as well because add() sees only the control it is handed, and a button's
        // image can be active while the button is disabled.
        if (!b->IsActiveAndEnabled()) {
            continue;
        }
        // The finger lands on the button's own control; a button without one, on its look.
        const engine::UiControl* own = b->GetGameObject().GetComponent<engine::UiControl>();
        if (own == nullptr || !own->raycastTarget) {
            own = static_cast<const engine::UiControl*>(b->TargetImage());
        }
        // A button with neither a control that takes the finger nor a target image is left out.
        if (own != nullptr) {
            add(*own);
        }
    }
    for (engine::InputField* f : e.FindObjectsOfType<engine::InputField>()) {
        add(*f);
    }
    for (engine::Slider* s : e.FindObjectsOfType<engine::Slider>()) {
        add(*s);
    }
    return out;
}

}  // namespace screens
