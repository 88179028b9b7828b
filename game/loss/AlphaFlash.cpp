#include "game/loss/AlphaFlash.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"

namespace grubtide {

namespace {

[[nodiscard]] float AlphaOf(const engine::Ref<engine::SpriteRenderer>& sprite) {
    const engine::SpriteRenderer* s = sprite.Get();
    return s != nullptr ? s->color.a : 0.0f;
}

void SetAlpha(const engine::Ref<engine::SpriteRenderer>& sprite, float alpha) {
    if (engine::SpriteRenderer* s = sprite.Get()) {
        s->SetAlpha(alpha);
    }
}

}  // namespace

engine::Routine AlphaFlash(engine::Engine& engine, AlphaFlashFields fields) {
    const engine::Time& time = engine.GetTime();
    bool down = true;  // the first fade always goes down
    bool waited = false;
    while (true) {
        // One fade: from the current alpha to the target over half the interval. The exact
        // target lands in the frame after elapsed first reaches the duration.
        const float target = down ? *fields.minAlpha : *fields.maxAlpha;
        const float duration = *fields.flashInterval * 0.5f;
        const float start = AlphaOf(*fields.spriteRenderer);
        float elapsed = 0.0f;
        while (true) {
            if (!(elapsed < duration)) {
                SetAlpha(*fields.spriteRenderer, target);
                break;
            }
            elapsed += static_cast<float>(time.DeltaTime());
            const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
            SetAlpha(*fields.spriteRenderer, start + t * (target - start));
            waited = true;
            co_await engine::NextFrame{};
        }
        down = !down;
        // With an interval of 0 both fades finish at once: give the frame back once a cycle.
        if (down) {
            if (!waited) {
                co_await engine::NextFrame{};
            }
            waited = false;
        }
    }
}

}  // namespace grubtide
