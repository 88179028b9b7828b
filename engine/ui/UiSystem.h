// The engine's user-interface system: the pointer test over controls, taps on buttons, drags
// on sliders, keyboard focus for input fields, and a selection that keys and pads move over
// the controls. One per Engine (Engine::GetUi()).
//
// Each frame, right after input (Engine frame step 2), Update() turns the first finger's
// press and release into button clicks, input-field focus and slider values, steps the
// selection for Tab / Shift+Tab and presses it for Enter (Input's keys), then applies the keys
// and text the platform queued since the last frame to the focused field. Touches are not
// consumed: the game still sees every touch in Input and decides itself, through HitTest, what
// a touch over a control means.
//
// The selection: one button, input field or slider that a tap could reach right now (it is
// interactable and the front-most control at its centre is its own, so nothing behind a panel
// or a full-screen overlay). Tab steps through them in hierarchy order, Move also by direction,
// Submit presses the selected button as a tap would (Button::Click). The renderer rings the
// selected control while the selection is shown: from the first key or pad move until the next
// touch. Selecting an input field focuses it for typing. A selection that can no longer be
// reached moves to the first reachable control while shown (a panel opened over it), else goes.
// Main thread only; controls register themselves while active and enabled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Button;
class Engine;
class GameObject;
class InputField;
class Slider;
class UiControl;

// One control under the pointer. Pointers stay valid until the end of the frame.
struct UiHit {
    GameObject* object = nullptr;
    UiControl* control = nullptr;
};

enum class UiKey { Backspace, Delete, Left, Right, Home, End, Tab, ShiftTab, Return };

// Where a key or pad moves the selection: by direction on the screen, or in hierarchy order.
enum class UiMove { Up, Down, Left, Right, Next, Previous };

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Every control under a screen point (logical field units, origin top left), front to
    // back: controls that are active, enabled, raycastTarget and not under a switched-off
    // Canvas. Callers walk the list and check tags (a label over a button is a hit too).
    [[nodiscard]] std::vector<UiHit> HitTest(Vec2 screenPoint) const;
    // The same into a caller's vector (cleared first), to avoid allocating in a hot loop.
    void HitTest(Vec2 screenPoint, std::vector<UiHit>& out) const;
    // Whether any control lies under Input's current pointer position.
    [[nodiscard]] bool IsPointerOverControl() const;

    // The field that receives typed text, or null.
    [[nodiscard]] InputField* Focused() const { return focused_.Get(); }
    // Moves the keyboard to a field (null: to none). The field that loses it fires onEndEdit.
    void SetFocus(InputField* field);
    // Keyboard from the platform, applied to the focused field in the next Update().
    void QueueText(std::string utf8);
    void QueueKey(UiKey key);

    // The button held down by the first finger right now (and under it), for its look.
    [[nodiscard]] const Button* HeldButton() const;

    // ----- the selection (see the top of this file) -----
    // The selected control (a button's own image), or null; valid until the end of the frame.
    [[nodiscard]] UiControl* Selected() const;
    // The selected button, or null when the selection is a field, a slider or nothing.
    [[nodiscard]] Button* SelectedButton() const { return selectedButton_.Get(); }
    // Whether the renderer rings the selection (keys or pads are in use).
    [[nodiscard]] bool SelectionShown() const { return shown_ && Selected() != nullptr; }
    // Moves the selection (with none, selects the first reachable control in hierarchy order)
    // and shows it. Left and Right on a selected slider step its value instead.
    void Move(UiMove move);
    // Presses the selected button as a tap does, or focuses the selected field. False when
    // nothing is selected or the button did not fire.
    bool Submit();
    void ClearSelection();
    // Whether a tap at the centre of the button's control would press it now.
    [[nodiscard]] bool Reaches(const Button& button) const;
    // That centre, in screen field units (origin top left): where Reaches taps. Null when the
    // button has no control to tap.
    [[nodiscard]] std::optional<Vec2> TapPoint(const Button& button) const;
    // True while a tap of the first finger (or Submit) clicks a button here: the click follows
    // from the touches or keys, so the input journal leaves it out (a replay gets it from them).
    [[nodiscard]] bool ClickingFromInput() const { return clickingFromInput_; }

    // Engine only: frame step 2, after Input::BeginFrame.
    void Update();
    // UiControl only: active-and-enabled controls.
    void Register(UiControl& control);
    void Unregister(UiControl& control);

private:
    struct KeyedControl;
    struct Selectable {
        UiControl* control = nullptr;  // what is ringed: the field, the slider, a button's image
        Button* button = nullptr;
    };
    struct Pending {
        bool isText = false;
        UiKey key = UiKey::Return;
        std::string text;
    };
    [[nodiscard]] Button* ButtonFor(const std::vector<UiHit>& hits) const;
    [[nodiscard]] InputField* FieldFor(const std::vector<UiHit>& hits) const;
    [[nodiscard]] Slider* SliderFor(const std::vector<UiHit>& hits) const;
    // Every control the selection may go to now, in hierarchy order.
    [[nodiscard]] std::vector<Selectable> Reachable() const;
    [[nodiscard]] bool IsReachable(const Selectable& s) const;
    [[nodiscard]] Selectable Current() const;
    void Select(const Selectable& s);
    void UpdateSelection();
    void LimitToHolder(std::vector<UiHit>& hits) const;
    void ApplyKeys();

    Engine* engine_;
    std::vector<UiControl*> controls_;  // registration order; sorted on demand
    mutable std::vector<UiHit> scratch_;
    mutable std::vector<KeyedControl> keyed_;  // reused by HitTest: no allocation per call
    std::vector<UiHit> updateHits_;
    Ref<InputField> focused_;
    Ref<Button> pressed_;
    Ref<InputField> pressedField_;
    Ref<Slider> draggedSlider_;
    Ref<UiControl> selected_;
    Ref<Button> selectedButton_;
    bool shown_ = false;
    int pressFinger_ = -1;
    bool heldOver_ = false;
    bool clickingFromInput_ = false;
    std::vector<Pending> pending_;
};

}  // namespace engine
