#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Camera* Camera::Main(const Engine& engine) {
    // Tags and active flags change without telling anyone, so they are read on every call.
    Camera* first = nullptr;
    for (Camera* c : engine.Cameras()) {
        if (!c->Enabled() || c->IsRemoved() || !c->GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        if (c->GetGameObject().CompareTag("MainCamera")) {
            return c;
        }
        if (first == nullptr) {
            first = c;
        }
    }
    return first;
}

void Camera::OnLoad() {
    GetEngine().AddCamera(*this);
}

void Camera::OnDestroy() {
    GetEngine().RemoveCamera(*this);
}

Affine Camera::WorldToScreen() const {
    const float size = orthographicSize > 0.0f ? orthographicSize : kFieldHeight * 0.5f;
    const float k = (kFieldHeight * 0.5f) / size;  // screen units per world unit
    const Vec3 centre = GetTransform().Position();
    // screen = (world - centre) * k, y flipped, then moved to the field's centre.
    return {
        k, 0.0f, 0.0f, -k, kFieldWidth * 0.5f - centre.x * k, kFieldHeight * 0.5f + centre.y * k};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Affine m = WorldToScreen();
    // m is a scale with a y flip plus a translation: invert it directly.
    return {(screen.x - m.tx) / m.a, (screen.y - m.ty) / m.d, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec2 p = WorldToScreen().Apply(world.XY());
    return {p.x, p.y, world.z};
}

void Camera::Reflect(Fields& f) {
    f.Field("orthographicSize", orthographicSize);
    f.Field("backgroundColor", backgroundColor);
}

Vec3 ScreenToWorld(const Engine& engine, Vec3 screen) {
    if (const Camera* camera = Camera::Main(engine)) {
        return camera->ScreenToWorldPoint(screen);
    }
    return {screen.x, kFieldHeight - screen.y, screen.z};
}

Vec3 WorldToScreen(const Engine& engine, Vec3 world) {
    if (const Camera* camera = Camera::Main(engine)) {
        return camera->WorldToScreenPoint(world);
    }
    return {world.x, kFieldHeight - world.y, world.z};
}

}  // namespace engine
