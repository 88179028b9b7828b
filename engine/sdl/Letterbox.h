// Fitting the portrait play field into a window of any shape: the largest 1080:1920 rectangle
// centred in the window, bars on the other sides. The same numbers map pointer positions (in
// window points) to logical field coordinates (1080x1920, origin top left); points in the bars
// map outside 0..1080 / 0..1920 and are passed on as they are.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Letterbox {
    float x = 0.0f;  // left edge of the field in the output (points or pixels)
    float y = 0.0f;
    float width = kFieldWidth;
    float height = kFieldHeight;

    // The fitted field for an output of the given size.
    [[nodiscard]] static Letterbox Fit(float outputWidth, float outputHeight);
    // Output position -> logical field position.
    [[nodiscard]] Vec2 ToField(Vec2 output) const;
    // Logical field position -> output position.
    [[nodiscard]] Vec2 FromField(Vec2 field) const;
};

}  // namespace engine
