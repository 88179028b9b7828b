/*
 * Applies `target` to the engine on load and compares the two each frame, so a change on either
 * side is brought back to `target`.
 */
#include "game/flow/FPSLimiter.h"

#include "engine/core/Engine.h"

namespace grubtide {

void FPSLimiter::Reflect(engine::Fields& f) {
    f.Field("target", target);
}

void FPSLimiter::OnLoad() {
    engine::Engine& e = GetEngine();
    e.SetVSync(false);
    e.SetTargetFrameRate(target);
}

void FPSLimiter::OnFrame() {
    engine::Engine& e = GetEngine();
    if (e.TargetFrameRate() != target) {
        e.SetTargetFrameRate(target);
    }
}

}  // namespace grubtide
