#include "engine/sdl/Letterbox.h"

#include <algorithm>

namespace engine {

Letterbox Letterbox::Fit(float outputWidth, float outputHeight) {
    const float w = std::max(outputWidth, 1.0f);
    const float h = std::max(outputHeight, 1.0f);
    const float scale = std::min(w / kFieldWidth, h / kFieldHeight);
    Letterbox box;
    box.width = kFieldWidth * scale;
    box.height = kFieldHeight * scale;
    box.x = (w - box.width) * 0.5f;
    box.y = (h - box.height) * 0.5f;
    return box;
}

Vec2 Letterbox::ToField(Vec2 output) const {
    return {(output.x - x) * kFieldWidth / width, (output.y - y) * kFieldHeight / height};
}

Vec2 Letterbox::FromField(Vec2 field) const {
    return {x + field.x * width / kFieldWidth, y + field.y * height / kFieldHeight};
}

}  // namespace engine
