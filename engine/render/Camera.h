// An orthographic camera over the play field.
//
// The camera looks at its object's position (x, y in world units) and shows orthographicSize
// world units above and below it; the width follows the field's portrait aspect (1080:1920).
// With the object at (540, 960) and orthographicSize 960 (the defaults of a scene camera) world
// units equal logical screen units, only flipped in y. Screen points are logical coordinates of
// the play field: 1080x1920, origin top left.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Affine.h"

namespace engine {

class Engine;

class Camera : public Component {
public:
    float orthographicSize = kFieldHeight * 0.5f;      // half the visible height, world units
    Color backgroundColor{0.11f, 0.12f, 0.16f, 1.0f};  // what shows behind every sprite

    // The camera that draws and converts touches: the first active, enabled camera on an object
    // tagged "MainCamera", else the first active, enabled camera (id order); null if none. A
    // camera counts from its load hook on. Looks among the engine's cameras only (one or two),
    // so the dropper may ask in every step.
    [[nodiscard]] static Camera* Main(const Engine& engine);

    // Screen point (logical, top left) to world; z passes through unchanged.
    [[nodiscard]] Vec3 ScreenToWorldPoint(Vec3 screen) const;
    [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const;
    // World -> logical screen units as an affine map.
    [[nodiscard]] Affine WorldToScreen() const;

    void Reflect(Fields& f) override;
    void OnLoad() override;
    void OnDestroy() override;
};

// The same conversions through the main camera, or through the plain field mapping
// (x unchanged, y flipped) when the scene has no camera.
[[nodiscard]] Vec3 ScreenToWorld(const Engine& engine, Vec3 screen);
[[nodiscard]] Vec3 WorldToScreen(const Engine& engine, Vec3 world);
// World -> screen map of the field without any camera: y flipped about the field height.
[[nodiscard]] constexpr Affine FieldWorldToScreen() {
    return {1.0f, 0.0f, 0.0f, -1.0f, 0.0f, kFieldHeight};
}

}  // namespace engine
