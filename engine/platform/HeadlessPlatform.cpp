/*
 * Plays an input script into the engine in place of a real device. Before each frame PollEvents
 * passes that frame's events on: pointer, key and pad events go to Input, while clicks and text
 * are dispatched and look up their control by name. A click or text that cannot be carried out
 * changes nothing and logs a warning with its script line. Screenshots are left to the capture
 * function given at construction.
 */
#include "engine/platform/HeadlessPlatform.h"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// The first active object of that name carrying a T; names need not be unique.
template <class T>
T* FindActive(Engine& engine, const std::string& name) {
    for (const auto& o : engine.Objects()) {
        if (o->name == name && o->ActiveInHierarchy() && !o->IsDestroying()) {
            // A matching object without a T does not end the search; a later one of the same name
            // may have it.
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
    }
    return nullptr;
}

// Whether a scripted tap may reach this object: while the engine is held, only the holder's
// own controls take taps, as on a touch screen the overlay covers everything else.
bool Reachable(const Engine& engine, const GameObject& object) {
    const GameObject* holder = engine.Holder();
    // The walk starts at the object itself, so the holder's own controls count as well as those
    // below it.
    for (const GameObject* p = &object; p != nullptr; p = p->GetTransform().Parent()) {
        if (p == holder) {
            return true;
        }
    }
    // With no holder the walk finds no match, and everything is reachable.
    return holder == nullptr;
}

std::string Where(const ScriptEvent& e) {
    return "Script line " + std::to_string(e.line) + " (frame " + std::to_string(e.frame) + ")";
}

// Why a tap at the button's centre would not press it, for the script's warning.
std::string WhyNoTap(const Engine& engine, const Button& button) {
    const UiSystem& ui = engine.GetUi();
    const std::optional<Vec2> p = ui.TapPoint(button);
    // The reasons are tried in order: no tap point, off the screen, nothing hit, something else
    // hit. Each later check needs the earlier ones to have passed.
    if (!p) {
        return "it has nothing to tap";
    }
    std::string at = "(";
    // Rounded for the message only; the checks below use the exact point.
    at += std::to_string(std::lround(p->x));
    at += ", ";
    at += std::to_string(std::lround(p->y));
    at += ")";
    // Points exactly on the border still count as on the screen.
    if (p->x < 0.0f || p->x > kFieldWidth || p->y < 0.0f || p->y > kFieldHeight) {
        return "its centre " + at + " is off the screen";
    }
    const std::vector<UiHit> hits = ui.HitTest(*p);
    if (hits.empty()) {
        return "nothing takes a tap at its centre " + at;
    }
    return "a tap at its centre " + at + " lands on \"" + hits.front().object->name + "\"";
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(InputScript script, CaptureFn capture)
    : script_(std::move(script)), capture_(std::move(capture)) {}

bool HeadlessPlatform::Start(Engine& /*engine*/, std::string* /*error*/) {
    // There is no window or device to open, so starting cannot fail.
    return true;
}

bool HeadlessPlatform::PollEvents(Engine& engine) {
    // Called between frames: the coming frame is the next one.
    const auto coming = engine.GetTime().FrameCount() + 1;
    // Scripts have no events past kMaxFrame. Leaving here also keeps the narrowing to int below
    // within range.
    if (coming > static_cast<std::uint64_t>(InputScript::kMaxFrame)) {
        return true;
    }
    Input& input = engine.GetInput();
    // With a frame count of 0 this plays the events written for frame 1.
    for (const ScriptEvent& e : script_.EventsAt(static_cast<int>(coming))) {
        switch (e.action) {
            case ScriptAction::Down:
                // Down, Move and Up all use pointer 0, so a script plays a single finger.
                input.PointerDown(0, e.position);
                break;
            case ScriptAction::Move:
                input.PointerMove(0, e.position);
                break;
            case ScriptAction::Up:
                input.PointerUp(0);
                break;
            case ScriptAction::Click:
                // The event is copied into the task, so the task does not depend on the script's
                // own event when it runs.
                engine.Dispatch([&engine, e] { Click(engine, e); });
                break;
            case ScriptAction::Text:
                engine.Dispatch([&engine, e] { SetText(engine, e); });
                break;
            case ScriptAction::Key:
                if (e.down) {
                    input.KeyDown(e.key);
                } else {
                    input.KeyUp(e.key);
                }
                break;
            case ScriptAction::PadButton:
                if (e.down) {
                    input.PadButtonDown(e.padButton);
                } else {
                    input.PadButtonUp(e.padButton);
                }
                break;
            case ScriptAction::PadAxis:
                input.SetPadAxis(e.padAxis, e.value);
                break;
            case ScriptAction::Focus:
                // Losing focus in the script means the player is away, hence the negation.
                engine.SetAway(!e.focused);
                break;
        }
    }
    return true;
}

void HeadlessPlatform::Click(Engine& engine, const ScriptEvent& e) {
    // Names need not be unique: the one a finger could press, else the first.
    Button* button = nullptr;
    for (const auto& o : engine.Objects()) {
        if (o->name != e.name || !o->ActiveInHierarchy() || o->IsDestroying()) {
            continue;
        }
        if (Button* b = o->GetComponent<Button>()) {
            // The first match is kept as a fallback, so that the checks below can say why it was
            // refused. With two buttons named alike, the first covered and the second free, the
            // second is pressed.
            if (button == nullptr) {
                button = b;
            }
            if (engine.GetUi().Reaches(*b)) {
                button = b;
                break;
            }
        }
    }
    if (button == nullptr) {
        Log::Warning(Where(e) + ": click \"" + e.name + "\": no active object by that name has a " +
                     "button");
        return;
    }
    // The overlay is checked first, then the button's own state, then whether a tap lands on it;
    // the first that fails gives the only warning.
    if (!Reachable(engine, button->GetGameObject())) {
        Log::Warning(Where(e) + ": click \"" + e.name + "\": ignored, a full-screen overlay " +
                     "holds the game");
        return;
    }
    if (!button->interactable || !button->IsActiveAndEnabled()) {
        Log::Warning(Where(e) + ": click \"" + e.name + "\": the button is not interactable or " +
                     "is switched off");
        return;
    }
    // A script plays as a finger does: what a tap could not press stays unpressed.
    if (!engine.GetUi().Reaches(*button)) {
        Log::Warning(Where(e) + ": click \"" + e.name +
                     "\": refused, a finger could not press it: " + WhyNoTap(engine, *button));
        return;
    }
    (void)button->Click();
}

void HeadlessPlatform::SetText(Engine& engine, const ScriptEvent& e) {
    // Takes the first active field of that name. Unlike Click, it asks only about the overlay, not
    // whether a tap would land on the field.
    InputField* field = FindActive<InputField>(engine, e.name);
    if (field == nullptr) {
        Log::Warning(Where(e) + ": text \"" + e.name + "\": no active object by that name has " +
                     "an input field");
        return;
    }
    if (!Reachable(engine, field->GetGameObject())) {
        Log::Warning(Where(e) + ": text \"" + e.name + "\": ignored, a full-screen overlay " +
                     "holds the game");
        return;
    }
    field->SetText(e.text);
}

bool HeadlessPlatform::Screenshot(Engine& engine, const std::string& path, std::string* error) {
    // The capture function may be empty, as in a run without a renderer; the request then fails
    // with a message.
    if (capture_) {
        return capture_(engine, path, error);
    }
    // Callers that do not want the message may pass null.
    if (error != nullptr) {
        *error = "cannot write the screenshot \"" + path +
                 "\": this headless run has no renderer to capture a frame from";
    }
    return false;
}

}  // namespace engine
