// A text label in DejaVu Sans.
//
// fontSize is the font's em size in world units (a line is about 1.2 times that). The text is
// placed inside the control rectangle by `alignment`: UpperLeft, UpperCenter, UpperRight,
// MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight; with a 0,0 size
// it is centred on the object. "\n" breaks lines; with wrap, long lines also break at the
// rectangle's width. With bestFit, a one-line text (no "\n", no wrap) wider than its rectangle
// draws smaller, down to minFontSize (world units; 0 or more than fontSize: no smaller), and
// what is still too wide at that size is cut at the end with "…": text the game writes at
// run time (a player's name, a message) then stays in its place. outlineWidth (world units)
// draws a border of outlineColor around the glyphs. Labels take no hits unless raycastTarget
// is set in content.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiControl.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public UiControl {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 48.0f;
    Color color;
    std::string alignment = "MiddleCenter";
    bool bold = false;
    bool wrap = false;
    bool bestFit = false;
    float minFontSize = 0.0f;
    float outlineWidth = 0.0f;
    Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

    // alignment parsed; an unknown name counts as MiddleCenter (reported once on load).
    [[nodiscard]] TextAnchor Anchor() const;
    void SetText(std::string value) { text = std::move(value); }

    void OnLoad() override;
    void Reflect(Fields& f) override;
};

[[nodiscard]] bool ParseTextAnchor(const std::string& name, TextAnchor* out);

}  // namespace engine
