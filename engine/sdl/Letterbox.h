// Fitting the portrait play field into a window or screen of any shape: the largest 1080:1920
// rectangle centred in the safe area (the screen less a phone's notch, rounded corners and home
// bar), and the frame drawn around it reaching on to the screen's edges, so a phone from 9:16
// to 9:21 shows the game's own background there instead of bars. The frame reaches at most
// kMaxMarginX / kMaxMarginY field units past the field; a window wider or taller than that
// (a desktop landscape window) keeps bars beyond it.
// The same numbers map pointer positions (in window points) to logical field coordinates
// (1080x1920, origin top left); points outside the field map outside 0..1080 / 0..1920 and are
// passed on as they are.
#pragma once

#include "engine/core/Math.h"

namespace engine {

// What the output keeps clear at each edge, in output units (points or pixels).
struct Insets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct Letterbox {
    // How far past the field the frame may reach, in field units: the background pictures
    // cover this much on each side.
    static constexpr float kMaxMarginX = kMaxScreenMarginX;
    static constexpr float kMaxMarginY = kMaxScreenMarginY;

    float x = 0.0f;  // left edge of the field in the output (points or pixels)
    float y = 0.0f;
    float width = kFieldWidth;
    float height = kFieldHeight;
    // How far the drawn frame reaches past the field on each side, in output units.
    Insets margin;

    // The fitted field for an output of the given size, inside its safe area.
    [[nodiscard]] static Letterbox Fit(float outputWidth, float outputHeight, Insets safe = {});
    // Output position -> logical field position.
    [[nodiscard]] Vec2 ToField(Vec2 output) const;
    // Logical field position -> output position.
    [[nodiscard]] Vec2 FromField(Vec2 field) const;
    // Output units per field unit.
    [[nodiscard]] float Scale() const { return width / kFieldWidth; }
};

// A window size (points) of the wanted portrait shape that fits a display's usable area with
// room for the window's frame: the wanted size itself when it fits, else shrunk keeping its
// shape. Sizes below 1 count as 1.
[[nodiscard]] Vec2 WindowSizeFor(Vec2 wanted, Vec2 usable);

}  // namespace engine
