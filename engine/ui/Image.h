// A picture filling its control rectangle, optionally only partly (a charge bar, a timer ring).
//
// `sprite` names a picture as for SpriteRenderer; empty draws a plain rectangle of `color`.
// fillMethod "None" draws it whole; "Horizontal", "Vertical" and "Radial360" draw the share
// fillAmount (clamped to 0..1) of it, starting at fillOrigin:
//   Horizontal: 0 left, 1 right · Vertical: 0 bottom, 1 top ·
//   Radial360: 0 bottom, 1 right, 2 top, 3 left, sweeping clockwise unless fillClockwise is false.
// sliceBorder > 0 draws the picture nine-sliced: corners of sliceBorder picture pixels kept
// sliceBorder world units large, edges and middle stretched (fills are not sliced).
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiControl.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public UiControl {
public:
    std::string sprite;
    Color color;
    float fillAmount = 1.0f;
    std::string fillMethod = "None";
    int fillOrigin = 0;
    bool fillClockwise = true;
    float sliceBorder = 0.0f;

    // fillMethod parsed; an unknown name counts as None (reported once on load).
    [[nodiscard]] FillMethod Method() const;
    void SetAlpha(float alpha) { color.a = alpha; }

    void OnLoad() override;
    void Reflect(Fields& f) override;
};

// Parses a fill method name; false for unknown names.
[[nodiscard]] bool ParseFillMethod(const std::string& name, FillMethod* out);

}  // namespace engine
