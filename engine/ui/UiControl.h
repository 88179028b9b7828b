// Base of every drawn user-interface control (Image, Panel, Text, InputField).
//
// A control covers a rectangle `size` world units large (times its object's lossy scale),
// centred on its object's position; rotation does not apply to controls. Under a Canvas set to
// worldSpace the rectangle lives in the world and is seen through the main camera; otherwise
// (the default, also with no Canvas) it lives on the screen, in field units with y up and the
// origin at the bottom left, whatever the camera does.
//
// Controls draw after every world sprite, ordered by their Canvas's sortingOrder, then their
// own sortingOrder, then hierarchy order (parents before children, siblings in order, roots in
// file order): later is in front. The pointer test (UiSystem::HitTest) sees the same order,
// front to back, and only controls that are active, enabled and raycastTarget.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;

struct UiRect {
    Vec2 centre;
    Vec2 half;  // half width and height, never negative
    [[nodiscard]] bool Contains(Vec2 p) const {
        return p.x >= centre.x - half.x && p.x <= centre.x + half.x && p.y >= centre.y - half.y &&
               p.y <= centre.y + half.y;
    }
};

class UiControl : public Component {
public:
    Vec2 size;  // world units before scaling
    bool raycastTarget = true;
    int sortingOrder = 0;

    // The rectangle in canvas space (screen field units or world units, see above).
    [[nodiscard]] UiRect Rect() const;
    // The nearest Canvas on this object or a parent; null for none.
    [[nodiscard]] const Canvas* GetCanvas() const;
    // False when any Canvas above is switched off: such controls neither draw nor take hits.
    [[nodiscard]] bool CanvasVisible() const;
    // Both in one walk up the hierarchy: the nearest enabled Canvas (null for none) and
    // whether no switched-off Canvas lies above. Kept until the object tree changes
    // (Engine::StructureVersion), since every pointer test asks it of every control.
    [[nodiscard]] bool ResolveCanvas(const Canvas** nearest) const;

    // Registration with the engine's UI system; subclasses use the hooks below instead.
    void OnEnable() final;
    void OnDisable() final;

    void Reflect(Fields& f) override;

protected:
    virtual void OnControlEnable() {}
    virtual void OnControlDisable() {}

private:
    mutable const Canvas* canvas_ = nullptr;
    mutable bool canvasVisible_ = true;
    mutable std::uint64_t canvasVersion_ = 0;  // StructureVersion they were found at; 0: never
};

}  // namespace engine
