/*
 * Keeps the list of registered controls and works out which of them lie under a point, front to
 * back; taps, drags, the selection and focus build on that answer. Update follows one finger from
 * press to release, repairs the selection, handles Tab and Enter, and last applies the queued keys
 * and text. A selection is a control with an optional button, and IsReachable tests it by trying a
 * tap at the control's centre. Event handlers can run in the middle of this work, so Update and
 * SetFocus store their new state before they raise anything.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiControl.h"

namespace engine {

namespace {

// Where a control stands in drawing order: its canvas's order, its own, then its place in the
// hierarchy (root id, then child indices down to it). Deeper than kMaxDepth levels compare
// equal below that depth, which no scene of ours comes near.
struct OrderKey {
    static constexpr int kMaxDepth = 16;
    int canvasOrder = 0;
    int order = 0;
    int depth = 0;
    std::array<int, kMaxDepth> path{};
};

// Collects the chain from the object up to its root, then reads it backwards so the path starts at
// the root. A root with id 7, its child at index 2 and that child's first child give the path 7,
// 2, 0 with depth 3.
OrderKey HierarchyKey(const GameObject& object) {
    OrderKey key;
    std::array<const GameObject*, 64> chain{};
    int n = 0;
    for (const GameObject* o = &object; o != nullptr && n < 64; o = o->GetTransform().Parent()) {
        chain[static_cast<size_t>(n++)] = o;
    }
    for (int i = n - 1; i >= 0 && key.depth < OrderKey::kMaxDepth; --i) {
        const GameObject* o = chain[static_cast<size_t>(i)];
        int index = o->Id();
        if (const GameObject* parent = o->GetTransform().Parent()) {
            const auto& siblings = parent->GetTransform().Children();
            index =
                static_cast<int>(std::find(siblings.begin(), siblings.end(), o) - siblings.begin());
        }
        key.path[static_cast<size_t>(key.depth++)] = index;
    }
    return key;
}

OrderKey DrawKey(const UiControl& control, const Canvas* canvas) {
    OrderKey key = HierarchyKey(control.GetGameObject());
    // A control without a Canvas sorts with those whose Canvas has order 0.
    key.canvasOrder = canvas != nullptr ? canvas->sortingOrder : 0;
    key.order = control.sortingOrder;
    return key;
}

// Compares level by level like words in a dictionary: 7,2 comes before 7,2,0, and that before 7,3.
bool PathLess(const OrderKey& a, const OrderKey& b) {
    const int n = std::min(a.depth, b.depth);
    for (int i = 0; i < n; ++i) {
        if (a.path[static_cast<size_t>(i)] != b.path[static_cast<size_t>(i)]) {
            return a.path[static_cast<size_t>(i)] < b.path[static_cast<size_t>(i)];
        }
    }
    return a.depth < b.depth;  // a parent draws before its children
}

// The hierarchy decides only between equal orders, so a parent with sortingOrder 1 draws over its
// children with 0 under the same Canvas.
bool DrawLess(const OrderKey& a, const OrderKey& b) {
    if (a.canvasOrder != b.canvasOrder) {
        return a.canvasOrder < b.canvasOrder;
    }
    if (a.order != b.order) {
        return a.order < b.order;
    }
    return PathLess(a, b);
}

// The screen point (logical field units, origin top left) at the centre of a control.
Vec2 ScreenCentre(const Engine& engine, const UiControl& control) {
    const Vec2 centre = control.Rect().centre;
    const Canvas* canvas = control.GetCanvas();
    if (canvas != nullptr && canvas->worldSpace) {
        const Vec3 s = WorldToScreen(engine, {centre.x, centre.y, 0.0f});
        return {s.x, s.y};
    }
    // Rectangles have y up and screen points have y down, hence the flip.
    return {centre.x, kFieldHeight - centre.y};
}

// A button, when given, decides alone; otherwise the control must itself be a field or a slider,
// and other kinds cannot be selected.
bool Interactable(const UiControl& control, const Button* button) {
    if (button != nullptr) {
        return button->interactable && button->IsActiveAndEnabled();
    }
    if (const auto* field = dynamic_cast<const InputField*>(&control)) {
        return field->interactable && field->IsActiveAndEnabled();
    }
    if (const auto* slider = dynamic_cast<const Slider*>(&control)) {
        return slider->interactable && slider->IsActiveAndEnabled();
    }
    return false;
}

}  // namespace

// Holds the key beside the control, so that sorting does not walk the hierarchy again for each
// comparison.
struct UiSystem::KeyedControl {
    OrderKey key;
    UiControl* control = nullptr;
};

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}
UiSystem::~UiSystem() = default;

void UiSystem::Register(UiControl& control) {
    // A control listed twice would be reported twice by HitTest.
    if (std::find(controls_.begin(), controls_.end(), &control) == controls_.end()) {
        controls_.push_back(&control);
    }
}

void UiSystem::Unregister(UiControl& control) {
    std::erase(controls_, &control);
}

std::vector<UiHit> UiSystem::HitTest(Vec2 screenPoint) const {
    std::vector<UiHit> out;
    HitTest(screenPoint, out);
    return out;
}

void UiSystem::HitTest(Vec2 screenPoint, std::vector<UiHit>& out) const {
    out.clear();
    // This buffer is shared by all calls on the same UiSystem, so its contents last only until the
    // next HitTest; results leave through out.
    std::vector<KeyedControl>& hits = keyed_;
    hits.clear();
    const Vec2 fieldPoint{screenPoint.x, kFieldHeight - screenPoint.y};
    bool haveWorldPoint = false;
    Vec2 worldPoint;
    // Registered controls are active and enabled: OnDisable takes them out.
    for (UiControl* c : controls_) {
        const Canvas* canvas = nullptr;
        if (!c->raycastTarget || !c->ResolveCanvas(&canvas)) {
            continue;
        }
        Vec2 p = fieldPoint;
        if (canvas != nullptr && canvas->worldSpace) {
            // The conversion through the camera is done at most once per test, and not at all when
            // no candidate lies under a world-space Canvas.
            if (!haveWorldPoint) {
                worldPoint = ScreenToWorld(*engine_, {screenPoint.x, screenPoint.y, 0.0f}).XY();
                haveWorldPoint = true;
            }
            p = worldPoint;
        }
        if (c->Rect().Contains(p)) {
            hits.push_back({DrawKey(*c, canvas), c});
        }
    }
    // Front to back: the reverse of drawing order.
    std::sort(hits.begin(), hits.end(),
              [](const KeyedControl& a, const KeyedControl& b) { return DrawLess(b.key, a.key); });
    out.reserve(hits.size());
    for (const KeyedControl& k : hits) {
        out.push_back({&k.control->GetGameObject(), k.control});
    }
}

bool UiSystem::IsPointerOverControl() const {
    HitTest(engine_->GetInput().PointerPosition(), scratch_);
    return !scratch_.empty();
}

// Only the front-most hit counts: whatever covers a button blocks it unless it is the button's own
// object or a descendant. Climbing the parents lets a label inside a button press it. The
// interactable flag is not looked at here.
Button* UiSystem::ButtonFor(const std::vector<UiHit>& hits) const {
    if (hits.empty()) {
        return nullptr;
    }
    for (GameObject* o = hits.front().object; o != nullptr; o = o->GetTransform().Parent()) {
        for (const auto& c : o->Components()) {
            if (auto* b = dynamic_cast<Button*>(c.get()); b != nullptr && b->IsActiveAndEnabled()) {
                return b;
            }
        }
    }
    return nullptr;
}

InputField* UiSystem::FieldFor(const std::vector<UiHit>& hits) const {
    if (hits.empty()) {
        return nullptr;
    }
    // There is no climb here, unlike for buttons and sliders: the front-most control must be the
    // field itself.
    auto* field = dynamic_cast<InputField*>(hits.front().control);
    return field != nullptr && field->interactable ? field : nullptr;
}

Slider* UiSystem::SliderFor(const std::vector<UiHit>& hits) const {
    if (hits.empty()) {
        return nullptr;
    }
    for (GameObject* o = hits.front().object; o != nullptr; o = o->GetTransform().Parent()) {
        if (auto* slider = o->GetComponent<Slider>();
            slider != nullptr && slider->IsActiveAndEnabled()) {
            // A slider that is not interactable ends the search, so a touch on it does not drag
            // another slider further up.
            return slider->interactable ? slider : nullptr;
        }
    }
    return nullptr;
}

bool UiSystem::IsReachable(const Selectable& s) const {
    // The null test has to come first, since Current may return an empty selection and the later
    // tests use the control.
    if (s.control == nullptr || !s.control->IsActiveAndEnabled() || !s.control->CanvasVisible() ||
        !Interactable(*s.control, s.button)) {
        return false;
    }
    const Vec2 p = ScreenCentre(*engine_, *s.control);
    if (p.x < 0.0f || p.x > kFieldWidth || p.y < 0.0f || p.y > kFieldHeight) {
        return false;  // slid off the screen (a panel on its way out)
    }
    // Overwrites scratch_, which IsPointerOverControl also uses, so its contents must be read
    // before the next call of either.
    HitTest(p, scratch_);
    LimitToHolder(scratch_);
    if (s.button != nullptr) {
        return ButtonFor(scratch_) == s.button;
    }
    if (scratch_.empty()) {
        return false;
    }
    // A slider's handle or fill may lie over its centre; a hit on a child still counts as reaching
    // the control.
    for (const GameObject* o = scratch_.front().object; o != nullptr;
         o = o->GetTransform().Parent()) {
        if (o == &s.control->GetGameObject()) {
            return true;
        }
    }
    return false;
}

namespace {

// The control a tap on the button aims at: its look, else its own control.
UiControl* TapControl(const Button& button) {
    UiControl* control = button.TargetImage();
    if (control == nullptr) {
        control = button.GetGameObject().GetComponent<UiControl>();
    }
    return control;
}

}  // namespace

bool UiSystem::Reaches(const Button& button) const {
    UiControl* control = TapControl(button);
    // The const_cast only fits the button into a Selectable; IsReachable reads and compares it.
    return control != nullptr && IsReachable({control, const_cast<Button*>(&button)});
}

std::optional<Vec2> UiSystem::TapPoint(const Button& button) const {
    const UiControl* control = TapControl(button);
    if (control == nullptr) {
        return std::nullopt;
    }
    // Says where the tap would land, not whether it would reach the button; Reaches answers that.
    return ScreenCentre(*engine_, *control);
}

std::vector<UiSystem::Selectable> UiSystem::Reachable() const {
    std::vector<KeyedControl> keyed;
    std::vector<Selectable> found;
    for (UiControl* c : controls_) {
        Selectable s{c, nullptr};
        if (dynamic_cast<InputField*>(c) == nullptr && dynamic_cast<Slider*>(c) == nullptr) {
            Button* b = c->GetGameObject().GetComponent<Button>();
            if (b == nullptr) {
                continue;
            }
            // One entry per button, ringed round its look (its target image).
            const UiControl* look = b->TargetImage();
            // Without this test a button with several controls on its object would be listed once
            // for each, and Tab would stop on it repeatedly.
            if (look != nullptr ? look != c : c->GetGameObject().GetComponent<UiControl>() != c) {
                continue;
            }
            s.button = b;
        }
        if (IsReachable(s)) {
            // Uses the plain hierarchy key, so sortingOrder does not affect the order in which Tab
            // visits controls.
            keyed.push_back({HierarchyKey(c->GetGameObject()), c});
            found.push_back(s);
        }
    }
    // Sorts indices instead of entries, because keyed and found are parallel lists. Controls on
    // one object have equal keys, and the stable sort leaves them in registration order.
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return PathLess(keyed[a].key, keyed[b].key); });
    std::vector<Selectable> out;
    out.reserve(order.size());
    for (size_t i : order) {
        out.push_back(found[i]);
    }
    return out;
}

UiControl* UiSystem::Selected() const {
    return selected_.Get();
}

UiSystem::Selectable UiSystem::Current() const {
    if (UiControl* c = selected_.Get()) {
        return {c, selectedButton_.Get()};
    }
    // A field focused by a tap is where Tab goes on from.
    return {focused_.Get(), nullptr};
}

void UiSystem::Select(const Selectable& s) {
    // The selection is stored before the focus changes, since SetFocus may raise onEndEdit and its
    // listeners should see the new selection.
    selected_ = s.control;
    selectedButton_ = s.button;
    shown_ = true;
    if (auto* field = dynamic_cast<InputField*>(s.control)) {
        SetFocus(field);
    } else if (focused_) {
        SetFocus(nullptr);  // moving on from a field ends its edit
    }
}

void UiSystem::ClearSelection() {
    selected_.Reset();
    selectedButton_.Reset();
    shown_ = false;
}

void UiSystem::Move(UiMove move) {
    const Selectable current = Current();
    // A slider that cannot be reached is not stepped; the key then moves the selection like any
    // other.
    if ((move == UiMove::Left || move == UiMove::Right) && IsReachable(current)) {
        if (auto* slider = dynamic_cast<Slider*>(current.control)) {
            slider->Step(move == UiMove::Right ? 1 : -1);
            shown_ = true;
            return;
        }
    }
    const std::vector<Selectable> all = Reachable();
    if (all.empty()) {
        ClearSelection();
        return;
    }
    const int n = static_cast<int>(all.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        // Stays at -1 when the current control is gone or covered, and the move then starts at the
        // first reachable one.
        at = all[static_cast<size_t>(i)].control == current.control ? i : at;
    }
    if (at < 0) {
        Select(all.front());
        return;
    }
    if (move == UiMove::Next || move == UiMove::Previous) {
        const int step = move == UiMove::Next ? 1 : -1;
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one: from 0 of 4, Previous gives -1, then 3, the last entry.
        Select(all[static_cast<size_t>(((at + step) % n + n) % n)]);
        return;
    }
    // The nearest control that way; sideways distance counts double, so a move stays in its
    // row or column where it can.
    const Vec2 from = ScreenCentre(*engine_, *current.control);
    const Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (const Selectable& s : all) {
        const Vec2 d = ScreenCentre(*engine_, *s.control) - from;
        const bool vertical = move == UiMove::Up || move == UiMove::Down;
        // Screen y grows downwards, so a control higher up has a negative d.y and needs the sign
        // turned.
        const float along = move == UiMove::Up     ? -d.y
                            : move == UiMove::Down ? d.y
                            : move == UiMove::Left ? -d.x
                                                   : d.x;
        const float across = std::fabs(vertical ? d.x : d.y);
        // Drops the current control itself, whose distance is 0, and those level with it or behind
        // it.
        if (along <= 1.0f) {
            continue;
        }
        // Moving right, a control 100 along and 30 aside scores 160, so one 150 along in the same
        // row wins with 150.
        const float score = along + 2.0f * across;
        if (best == nullptr || score < bestScore) {
            best = &s;
            bestScore = score;
        }
    }
    if (best != nullptr) {
        Select(*best);
    } else {
        shown_ = true;  // nothing that way: stay, and show where the selection is
    }
}

bool UiSystem::Submit() {
    const Selectable current = Current();
    // Tested again at the moment of the press, because something may have covered the control
    // since it was selected.
    if (!IsReachable(current)) {
        return false;
    }
    shown_ = true;
    if (current.button != nullptr) {
        // Keys and pads press through here: the press replays from them, not from the journal.
        clickingFromInput_ = true;
        // The flag is up only around this call, so code run by the click finds ClickingFromInput
        // true and later code does not.
        const bool fired = current.button->Click();
        clickingFromInput_ = false;
        return fired;
    }
    if (auto* field = dynamic_cast<InputField*>(current.control)) {
        SetFocus(field);
        return true;
    }
    return false;
}

void UiSystem::UpdateSelection() {
    // A field focused by a tap is not a selection and is left alone here.
    if (!selected_) {
        return;
    }
    if (IsReachable(Current())) {
        return;
    }
    // A panel opened over it, or it went away: while keys are in use, go on from the first
    // control that can be reached now (never focusing a field on its own).
    const std::vector<Selectable> all = shown_ ? Reachable() : std::vector<Selectable>{};
    // Stores the selection directly, because Select would also end the edit of a focused field.
    // With the selection not shown the list is empty and the selection is cleared.
    for (const Selectable& s : all) {
        if (dynamic_cast<InputField*>(s.control) == nullptr) {
            selected_ = s.control;
            selectedButton_ = s.button;
            return;
        }
    }
    ClearSelection();
}

void UiSystem::SetFocus(InputField* field) {
    // A field that cannot take input is refused, and the focus stays where it was.
    if (field != nullptr && (!field->interactable || !field->IsActiveAndEnabled())) {
        return;
    }
    InputField* old = focused_.Get();
    // Focusing the same field again neither moves its caret nor raises onEndEdit.
    if (old == field) {
        return;
    }
    // Changed before onEndEdit is raised, so a listener sees the new focus and may call SetFocus
    // itself without being overwritten afterwards.
    focused_ = field;
    if (field != nullptr) {
        field->MoveCaretToEnd();
    }
    // A field that was switched off while focused loses the focus without an event.
    if (old != nullptr && old->IsActiveAndEnabled()) {
        old->onEndEdit.Invoke();
    }
}

void UiSystem::QueueText(std::string utf8) {
    // The key here is only a filler; ApplyKeys looks at isText first.
    pending_.push_back({true, UiKey::Return, std::move(utf8)});
}

void UiSystem::QueueKey(UiKey key) {
    pending_.push_back({false, key, {}});
}

const Button* UiSystem::HeldButton() const {
    return heldOver_ ? pressed_.Get() : nullptr;
}

void UiSystem::ApplyKeys() {
    if (pending_.empty()) {
        return;
    }
    // The batch is taken out first, so input queued by a handler during the loop waits for the
    // next Update instead of changing the list being walked.
    const std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    for (const Pending& p : pending) {
        // Looked up for each entry, because Tab and Return change the focus midway: with two
        // fields in a row, "a", Tab, "b" puts "a" in the first and "b" in the second.
        InputField* f = focused_.Get();
        if (f == nullptr || !f->IsActiveAndEnabled() || !f->interactable) {
            continue;  // keys with no field to go to are dropped
        }
        if (p.isText) {
            f->InsertText(p.text);
            continue;
        }
        switch (p.key) {
            case UiKey::Backspace:
                f->DeleteBackward();
                break;
            case UiKey::Delete:
                f->DeleteForward();
                break;
            case UiKey::Left:
                f->MoveCaret(-1);
                break;
            case UiKey::Right:
                f->MoveCaret(1);
                break;
            case UiKey::Home:
                f->MoveCaretToStart();
                break;
            case UiKey::End:
                f->MoveCaretToEnd();
                break;
            case UiKey::Tab:
                // With no selection Current falls back to the focused field, so Tab also goes on
                // from a field that was tapped.
                Move(UiMove::Next);
                break;
            case UiKey::ShiftTab:
                Move(UiMove::Previous);
                break;
            case UiKey::Return:
                SetFocus(nullptr);
                break;
        }
    }
}

void UiSystem::LimitToHolder(std::vector<UiHit>& hits) const {
    // While an overlay holds the game it covers everything else: taps reach its own controls
    // only, whatever lies under them (also when the holder draws no control there).
    const GameObject* holder = engine_->Holder();
    if (holder == nullptr) {
        return;
    }
    // The remaining hits keep their order, so the front one is now the holder's front-most
    // control.
    std::erase_if(hits, [holder](const UiHit& hit) {
        for (const GameObject* p = hit.object; p != nullptr; p = p->GetTransform().Parent()) {
            if (p == holder) {
                return false;
            }
        }
        return true;
    });
}

void UiSystem::Update() {
    const std::vector<Touch>& touches = engine_->GetInput().Touches();
    std::vector<UiHit>& hits = updateHits_;
    // One finger is followed at a time; others that land meanwhile are not picked up until it is
    // released or gone.
    if (pressFinger_ < 0) {
        for (const Touch& t : touches) {
            // The finger keys and pads aim with presses no control (see Input::kControlFinger).
            if (t.phase != TouchPhase::Began || t.fingerId == Input::kControlFinger) {
                continue;
            }
            HitTest(t.position, hits);
            LimitToHolder(hits);
            // The targets are fixed at the press. A release acts on a button or field only if it
            // is still the one under the finger, so sliding off cancels the tap.
            pressed_ = ButtonFor(hits);
            pressedField_ = FieldFor(hits);
            draggedSlider_ = SliderFor(hits);
            pressFinger_ = t.fingerId;
            ClearSelection();  // a touch: the player is not on keys or a pad now
            // A tap on the field being edited keeps the edit going.
            if (focused_ && pressedField_.Get() != focused_.Get()) {
                SetFocus(nullptr);  // a tap elsewhere ends editing
            }
            break;
        }
    }
    // Not an else branch: a press picked up above is handled in the same call, so a slider jumps
    // to the finger at once and a button looks held in its first frame.
    if (pressFinger_ >= 0) {
        const auto it = std::find_if(touches.begin(), touches.end(),
                                     [&](const Touch& t) { return t.fingerId == pressFinger_; });
        if (it == touches.end()) {
            pressFinger_ = -1;  // the finger went away without a release we saw
            pressed_.Reset();
            pressedField_.Reset();
            draggedSlider_.Reset();
            heldOver_ = false;
        } else {
            // The drag does not ask what lies under the finger, so the slider goes on following it
            // outside its rectangle.
            if (Slider* slider = draggedSlider_.Get()) {
                slider->SetValueAt(it->position);
            }
            HitTest(it->position, hits);
            LimitToHolder(hits);
            Button* over = ButtonFor(hits);
            // Sliding back onto the button before the release makes it held again.
            heldOver_ = pressed_ && over == pressed_.Get();
            if (it->phase == TouchPhase::Ended) {
                Button* clicked = heldOver_ ? pressed_.Get() : nullptr;
                InputField* field = FieldFor(hits);
                const bool focusField = pressedField_ && field == pressedField_.Get();
                // The press is cleared before the focus changes or the click runs, so their
                // handlers find no held button; the targets were copied to locals for this.
                pressFinger_ = -1;
                pressed_.Reset();
                pressedField_.Reset();
                draggedSlider_.Reset();
                heldOver_ = false;
                if (focusField) {
                    SetFocus(field);
                }
                if (clicked != nullptr) {
                    clickingFromInput_ = true;
                    clicked->Click();
                    clickingFromInput_ = false;
                }
            }
        }
    }
    // Runs after the click, which may have opened a panel or removed the selected control, and
    // before Tab and Enter, which start from the selection.
    UpdateSelection();
    const Input& input = engine_->GetInput();
    if (input.KeyRepeated(Key::Tab)) {
        Move(input.KeyHeld(Key::Shift) ? UiMove::Previous : UiMove::Next);
    }
    if (input.KeyPressed(Key::Enter)) {
        // The focus is checked first, since Submit on a selected field would only focus it again
        // and never end the edit.
        if (focused_) {
            SetFocus(nullptr);  // Enter ends an edit; the next one presses
        } else {
            (void)Submit();
        }
    }
    // Comes last, so queued text goes to the field that this frame's taps and keys left focused.
    ApplyKeys();
}

}  // namespace engine
