// Draws a picture at its object's transform.
//
// The picture is named by its file stem under the assets' sprites folder ("food_3p" draws
// sprites/food_3p.png). It is drawn `size` world units large (the picture's own pixel size
// when size is 0,0), times the object's lossy scale, rotated with the transform, tinted by
// `color` (alpha 0 hides it). A missing picture draws a magenta placeholder and logs a warning
// once. World sprites draw before every UI control, ordered by sortingLayer, then sortingOrder
// (higher on top), then picture, then hierarchy order.
//
// uprightSprite names a second picture drawn over the first, centred on the object at the
// same size, tint and scale, but never rotated: what must stay readable while the body under
// it turns (a label on a rolling ball). Of one sortingLayer and sortingOrder, every upright
// picture draws after every first one.
//
// screenEdge pins decoration to the screen's edge: where the screen shows more than the play
// field (a tall phone, see engine/sdl/Letterbox.h), a sprite with "top" draws as much higher as
// the screen reaches above the field, "bottom" as much lower; "" (the default) keeps it where
// the world has it. Drawing only: the object, its physics and what the pointer hits stay put.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    std::string sprite;         // file stem; empty draws nothing
    std::string uprightSprite;  // file stem drawn level over `sprite`; empty draws nothing
    Color color;                // multiplies the picture; alpha 0..1
    Vec2 size;                  // world units before scaling; 0,0 = the picture's pixel size
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    std::string screenEdge;  // "", "top" or "bottom" (see above)

    // Changes only the alpha, keeping red, green and blue (what flashing code wants).
    void SetAlpha(float alpha) { color.a = alpha; }

    // screenEdge parsed: -1 bottom, 1 top, 0 none (also for an unknown name, reported on load).
    [[nodiscard]] int PinnedEdge() const;

    void OnLoad() override;
    void Reflect(Fields& f) override;
};

}  // namespace engine
