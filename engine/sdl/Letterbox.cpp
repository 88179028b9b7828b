/*
 * Computes one uniform scale and offset for the field, which the two mapping functions then apply
 * in opposite directions. A separate helper picks a window size with the same shrink-to-fit idea.
 */
#include "engine/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::Fit(float outputWidth, float outputHeight, Insets safe) {
    const float w = std::max(outputWidth, 1.0f);
    const float h = std::max(outputHeight, 1.0f);
    // Insets that leave nothing are ignored rather than shrinking the field to a point.
    if (safe.left + safe.right >= w * 0.5f || safe.top + safe.bottom >= h * 0.5f) {
        safe = {};
    }
    const float safeW = w - safe.left - safe.right;
    const float safeH = h - safe.top - safe.bottom;
    // The tighter axis decides: a 1080x2400 output without insets gives min(1, 1.25) = 1, so the
    // field keeps 1080x1920 and y becomes 240.
    const float scale = std::min(safeW / kFieldWidth, safeH / kFieldHeight);
    Letterbox box;
    box.width = kFieldWidth * scale;
    box.height = kFieldHeight * scale;
    box.x = safe.left + (safeW - box.width) * 0.5f;
    box.y = safe.top + (safeH - box.height) * 0.5f;
    const float mx = kMaxMarginX * scale;
    const float my = kMaxMarginY * scale;
    // Measured to the output's edge, not the safe area's, so the frame also fills the space under
    // the insets.
    box.margin.left = std::min(box.x, mx);
    box.margin.right = std::min(w - box.x - box.width, mx);
    box.margin.top = std::min(box.y, my);
    box.margin.bottom = std::min(h - box.y - box.height, my);
    return box;
}

Vec2 Letterbox::ToField(Vec2 output) const {
    // Needs a non-zero width and height, which Fit ensures by its minimum sizes and inset check.
    return {(output.x - x) * kFieldWidth / width, (output.y - y) * kFieldHeight / height};
}

Vec2 Letterbox::FromField(Vec2 field) const {
    return {x + field.x * width / kFieldWidth, y + field.y * height / kFieldHeight};
}

Vec2 WindowSizeFor(Vec2 wanted, Vec2 usable) {
    const float w = std::max(wanted.x, 1.0f);
    const float h = std::max(wanted.y, 1.0f);
    // A title bar and borders take some 40 points that the usable area still counts.
    constexpr float kFrame = 40.0f;
    const float roomW = std::max(usable.x, 1.0f);
    const float roomH = std::max(usable.y - kFrame, 1.0f);
    // The 1.0 prevents enlarging. Wanting 1080x1920 in a 1920x1080 area leaves 1040 of height, so
    // the result is 585x1040.
    const float shrink = std::min({1.0f, roomW / w, roomH / h});
    return {std::max(1.0f, std::round(w * shrink)), std::max(1.0f, std::round(h * shrink))};
}

}  // namespace engine
