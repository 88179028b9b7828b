// Carried by a newly dropped food until it has settled below the lid: while the food stays in
// a trigger tagged "HeightWarning" it flashes the "Height Limit" sprite. The lid removes it as
// the food passes down, a merge removes it from the food it creates; its flash ends with it and
// leaves the sprite's alpha as it was.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class SpriteRenderer;
}

namespace grubtide {

class FoodHeightMarker : public engine::Component {
public:
    // Set on start to the sprite of "Height Limit".
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    float flashInterval = 2.0f;  // seconds of scaled time per cycle
    float minAlpha = 0.0f;
    float maxAlpha = 1.0f;

    void OnStart() override;
    void OnTriggerStay(engine::Collider2D& other) override;
    void Reflect(engine::Fields& f) override;

    // Whether its flash runs (at most one, started by the first stay in a warning trigger).
    [[nodiscard]] bool Flashing() const { return flashing_; }

private:
    bool flashing_ = false;
};

}  // namespace grubtide
