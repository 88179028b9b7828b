// Small value types shared by the whole engine: vectors in world units, colours in 0..1.
#pragma once

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    [[nodiscard]] float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    [[nodiscard]] constexpr Vec2 XY() const { return {x, y}; }
};

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    constexpr bool operator==(const Color&) const = default;
};

// The play field is portrait, 1080x1920 logical units. World units are those logical units with
// y pointing up and the origin at the bottom left, so screen and world differ only by a flip.
inline constexpr float kFieldWidth = 1080.0f;
inline constexpr float kFieldHeight = 1920.0f;
// How far past the field a screen may show the game (engine/sdl/Letterbox.h), in field units
// on each side: what backdrops and full-screen panels cover so a tall phone shows no bars.
inline constexpr float kMaxScreenMarginX = 60.0f;
inline constexpr float kMaxScreenMarginY = 480.0f;

}  // namespace engine
