// The engine's user-interface system: the pointer test over controls, taps on buttons, and
// keyboard focus for input fields. One per Engine (Engine::GetUi()).
//
// Each frame, right after input (Engine frame step 2), Update() turns the first finger's
// press and release into button clicks and input-field focus, then applies the keys and text
// the platform queued since the last frame to the focused field. Touches are not consumed: the
// game still sees every touch in Input and decides itself, through HitTest, what a touch over
// a control means.
// Main thread only; controls register themselves while active and enabled.
#pragma once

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
class UiControl;

// One control under the pointer. Pointers stay valid until the end of the frame.
struct UiHit {
    GameObject* object = nullptr;
    UiControl* control = nullptr;
};

enum class UiKey { Backspace, Delete, Left, Right, Home, End, Tab, ShiftTab, Return };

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

    // Engine only: frame step 2, after Input::BeginFrame.
    void Update();
    // UiControl only: active-and-enabled controls.
    void Register(UiControl& control);
    void Unregister(UiControl& control);

private:
    struct KeyedControl;
    struct Pending {
        bool isText = false;
        UiKey key = UiKey::Return;
        std::string text;
    };
    [[nodiscard]] Button* ButtonFor(const std::vector<UiHit>& hits) const;
    [[nodiscard]] InputField* FieldFor(const std::vector<UiHit>& hits) const;
    void MoveFocus(int step);
    void ApplyKeys();

    Engine* engine_;
    std::vector<UiControl*> controls_;  // registration order; sorted on demand
    mutable std::vector<UiHit> scratch_;
    mutable std::vector<KeyedControl> keyed_;  // reused by HitTest: no allocation per call
    std::vector<UiHit> updateHits_;
    Ref<InputField> focused_;
    Ref<Button> pressed_;
    Ref<InputField> pressedField_;
    int pressFinger_ = -1;
    bool heldOver_ = false;
    std::vector<Pending> pending_;
};

}  // namespace engine
