// The item counter and height warning on "Container Top": counts what enters the volume (and
// the tier sums of the foods among it), arms a bomb that drops in, and flashes the "Height
// Limit" sprite while a food stays inside. Nothing here ends a game.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/SceneContract.h"

namespace engine {
class SpriteRenderer;
}

namespace grubtide {

class FoodDetection : public engine::Component {
public:
    // +1 for every collider that enters, -1 for every merge (done by the merge rules). Never
    // clamped: it may go below 0.
    int itemCount = 0;
    // Tier sums: entry n-1 grows by n each time a food of tier n enters. Never decreases.
    std::array<int, kTierCount> Foods{};
    // Set on start to the sprite of "Height Limit".
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    float flashInterval = 2.0f;  // seconds of scaled time per cycle: half down, half up
    float minAlpha = 0.0f;       // also the alpha left when the flash stops
    float maxAlpha = 1.0f;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider2D& other) override;
    void OnTriggerStay(engine::Collider2D& other) override;
    void OnTriggerExit(engine::Collider2D& other) override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // The sum of Foods over itemCount, truncated and clamped to 0..10; 0 when itemCount <= 0.
    // Logs "Average: <n>".
    [[nodiscard]] int GetAverage() const;
    // Whether a flash runs now (at most one at a time, however long foods stay).
    [[nodiscard]] bool Flashing() const { return flashing_; }

private:
    [[nodiscard]] static bool IsValidTag(std::string_view tag);
    bool flashing_ = false;
};

}  // namespace grubtide
