/*
 * Each frame notes the held food's own colour if that food has changed, tints its sprite by
 * whether a release would drop, then converts the cooling time left into an arc share and redraws
 * ring and track around the food's rim.
 */
#include "game/drop/DropReadyLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FoodDrop.h"

namespace grubtide {

void DropReadyLook::Reflect(engine::Fields& f) {
    f.Field("foodDrop", foodDrop);
    f.Field("ring", ring);
    f.Field("track", track);
    f.Field("dimmed", dimmed);
    f.Field("ringGap", ringGap);
    f.Field("ringPoints", ringPoints);
}

// Points sit on fixed steps of the circle, with the last one clamped to the share. With 48
// ringPoints and a share of 0.51, ceil(24.48) + 1 = 26 points are set, and the last moves from
// 25/48 back to 0.51.
void DropReadyLook::Arc(engine::LineRenderer& line, float radius, float share) const {
    if (share <= 0.0f) {
        line.SetPositionCount(0);
        return;
    }
    const int whole = std::max(8, ringPoints);
    const int points = 1 + static_cast<int>(std::ceil(share * static_cast<float>(whole)));
    line.SetPositionCount(points);
    for (int i = 0; i < points; ++i) {
        // From the top, clockwise; the last point lands exactly on the share.
        const float t = std::min(share, static_cast<float>(i) / static_cast<float>(whole));
        const float angle = std::numbers::pi_v<float> * (0.5f - 2.0f * t);
        line.SetPosition(i, {radius * std::cos(angle), radius * std::sin(angle), 0.0f});
    }
}

void DropReadyLook::OnFrame() {
    engine::GameObject* held = foodDrop ? foodDrop->CurrentFirstFood() : nullptr;
    // The colour is read only when the food changes: read every frame, it would be the already
    // dimmed one, and a factor of 0.5 would compound to 0.25, 0.125 and so on.
    if (held != held_.Get()) {
        held_ = held;
        if (held != nullptr) {
            if (const auto* sprite = held->GetComponent<engine::SpriteRenderer>()) {
                heldColor_ = sprite->color;
            }
        }
    }
    // Holding nothing counts as ready. A non-null held also implies that foodDrop is set, which
    // the calls on it here and below rely on.
    const bool ready = held == nullptr || foodDrop->ReleaseWouldDrop();
    if (held != nullptr) {
        if (auto* sprite = held->GetComponent<engine::SpriteRenderer>()) {
            const float k = ready ? 1.0f : dimmed;
            sprite->color = {heldColor_.r * k, heldColor_.g * k, heldColor_.b * k, heldColor_.a};
        }
    }
    // The ring tells the time left of the cooling only; the other blocks are over in a blink.
    const double left = ready ? 0.0 : foodDrop->CoolingLeft();
    const bool cooling = left > 0.0 && !GetEngine().ReduceMotion();
    shown_ = cooling ? static_cast<float>(1.0 - left / FoodDrop::kCoolingSeconds) : 0.0f;
    const float radius = HalfWidth(held) + ringGap;
    if (ring) {
        Arc(*ring, radius, shown_);
    }
    if (track) {
        Arc(*track, radius, cooling ? 1.0f : 0.0f);
    }
}

}  // namespace grubtide
