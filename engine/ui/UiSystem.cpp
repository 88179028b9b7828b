#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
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
    key.canvasOrder = canvas != nullptr ? canvas->sortingOrder : 0;
    key.order = control.sortingOrder;
    return key;
}

bool PathLess(const OrderKey& a, const OrderKey& b) {
    const int n = std::min(a.depth, b.depth);
    for (int i = 0; i < n; ++i) {
        if (a.path[static_cast<size_t>(i)] != b.path[static_cast<size_t>(i)]) {
            return a.path[static_cast<size_t>(i)] < b.path[static_cast<size_t>(i)];
        }
    }
    return a.depth < b.depth;  // a parent draws before its children
}

bool DrawLess(const OrderKey& a, const OrderKey& b) {
    if (a.canvasOrder != b.canvasOrder) {
        return a.canvasOrder < b.canvasOrder;
    }
    if (a.order != b.order) {
        return a.order < b.order;
    }
    return PathLess(a, b);
}

}  // namespace

struct UiSystem::KeyedControl {
    OrderKey key;
    UiControl* control = nullptr;
};

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}
UiSystem::~UiSystem() = default;

void UiSystem::Register(UiControl& control) {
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
    auto* field = dynamic_cast<InputField*>(hits.front().control);
    return field != nullptr && field->interactable ? field : nullptr;
}

void UiSystem::SetFocus(InputField* field) {
    if (field != nullptr && (!field->interactable || !field->IsActiveAndEnabled())) {
        return;
    }
    InputField* old = focused_.Get();
    if (old == field) {
        return;
    }
    focused_ = field;
    if (field != nullptr) {
        field->MoveCaretToEnd();
    }
    if (old != nullptr && old->IsActiveAndEnabled()) {
        old->onEndEdit.Invoke();
    }
}

void UiSystem::MoveFocus(int step) {
    std::vector<KeyedControl> fields;
    for (UiControl* c : controls_) {
        auto* f = dynamic_cast<InputField*>(c);
        if (f != nullptr && f->interactable && f->IsActiveAndEnabled() && f->CanvasVisible()) {
            fields.push_back({HierarchyKey(f->GetGameObject()), f});
        }
    }
    if (fields.empty()) {
        return;
    }
    std::sort(fields.begin(), fields.end(),
              [](const KeyedControl& a, const KeyedControl& b) { return PathLess(a.key, b.key); });
    const int n = static_cast<int>(fields.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (fields[static_cast<size_t>(i)].control == focused_.Get()) {
            at = i;
        }
    }
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    SetFocus(static_cast<InputField*>(fields[static_cast<size_t>(next)].control));
}

void UiSystem::QueueText(std::string utf8) {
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
    const std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    for (const Pending& p : pending) {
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
                MoveFocus(1);
                break;
            case UiKey::ShiftTab:
                MoveFocus(-1);
                break;
            case UiKey::Return:
                SetFocus(nullptr);
                break;
        }
    }
}

void UiSystem::Update() {
    const std::vector<Touch>& touches = engine_->GetInput().Touches();
    std::vector<UiHit>& hits = updateHits_;
    if (pressFinger_ < 0) {
        for (const Touch& t : touches) {
            if (t.phase != TouchPhase::Began) {
                continue;
            }
            HitTest(t.position, hits);
            pressed_ = ButtonFor(hits);
            pressedField_ = FieldFor(hits);
            pressFinger_ = t.fingerId;
            if (focused_ && pressedField_.Get() != focused_.Get()) {
                SetFocus(nullptr);  // a tap elsewhere ends editing
            }
            break;
        }
    }
    if (pressFinger_ >= 0) {
        const auto it = std::find_if(touches.begin(), touches.end(),
                                     [&](const Touch& t) { return t.fingerId == pressFinger_; });
        if (it == touches.end()) {
            pressFinger_ = -1;  // the finger went away without a release we saw
            pressed_.Reset();
            pressedField_.Reset();
            heldOver_ = false;
        } else {
            HitTest(it->position, hits);
            Button* over = ButtonFor(hits);
            heldOver_ = pressed_ && over == pressed_.Get();
            if (it->phase == TouchPhase::Ended) {
                Button* clicked = heldOver_ ? pressed_.Get() : nullptr;
                InputField* field = FieldFor(hits);
                const bool focusField = pressedField_ && field == pressedField_.Get();
                pressFinger_ = -1;
                pressed_.Reset();
                pressedField_.Reset();
                heldOver_ = false;
                if (focusField) {
                    SetFocus(field);
                }
                if (clicked != nullptr) {
                    clicked->Click();
                }
            }
        }
    }
    ApplyKeys();
}

}  // namespace engine
