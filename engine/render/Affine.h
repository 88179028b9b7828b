// A 2D affine map (rotation, scale, flip, translation), used to place sprites, lines and
// controls: object space -> world -> pixels of the drawn frame. Plain value type.
#pragma once

#include <cmath>
#include <numbers>

#include "engine/core/Math.h"

namespace engine {

struct Affine {
    // x' = a*x + c*y + tx,  y' = b*x + d*y + ty
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    [[nodiscard]] constexpr Vec2 Apply(Vec2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // Applies only the linear part (directions and sizes).
    [[nodiscard]] constexpr Vec2 ApplyVector(Vec2 v) const {
        return {a * v.x + c * v.y, b * v.x + d * v.y};
    }
    // (this * o)(p) == this(o(p))
    [[nodiscard]] constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }

    // Scale, then rotate (degrees, counter-clockwise), then translate: the order Transform uses.
    [[nodiscard]] static Affine FromLocal(Vec3 position, float degrees, Vec3 scale) {
        float cs = 1.0f;
        float sn = 0.0f;
        if (degrees != 0.0f) {
            const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
    [[nodiscard]] static constexpr Affine Scale(float sx, float sy) {
        return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f};
    }
    [[nodiscard]] static constexpr Affine Translate(float x, float y) {
        return {1.0f, 0.0f, 0.0f, 1.0f, x, y};
    }
};

}  // namespace engine
