// The height-limit flash shared by FoodDetection and FoodHeightMarker: the sprite's alpha fades
// down to minAlpha and up to maxAlpha, each over half of flashInterval, for ever.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Engine;
class SpriteRenderer;
}  // namespace engine

namespace grubtide {

// Where a flash reads its sprite and settings: fields of the component that runs it.
struct AlphaFlashFields {
    const engine::Ref<engine::SpriteRenderer>* spriteRenderer = nullptr;
    const float* flashInterval = nullptr;  // seconds of scaled time per full cycle
    const float* minAlpha = nullptr;
    const float* maxAlpha = nullptr;
};

// The flash routine. The pointers point into the owning component, so start it with that
// component's StartRoutine: it then ends with its owner and never reads a freed field. Each
// fade starts from the alpha the sprite has then; only the alpha changes, never red, green or
// blue. A missing sprite is skipped, and the flash goes on should it come back.
[[nodiscard]] engine::Routine AlphaFlash(engine::Engine& engine, AlphaFlashFields fields);

}  // namespace grubtide
