// Helpers of the play-scene benchmarks.
#pragma once

#include <algorithm>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/GameComponents.h"

namespace playbench {

// The game's components and content (the source tree's), and the play scene "TestScene" loaded
// now. False with a message on failure.
[[nodiscard]] inline bool LoadPlayScene(engine::Engine& eng, std::string* error) {
    grubtide::RegisterGameComponents(eng.Registry());
    eng.SetContent(engine::Content::Load(GRUBTIDE_SOURCE_CONTENT_DIR, eng.Registry(), error));
    return eng.GetContent() != nullptr && eng.LoadSceneNow("TestScene", error);
}

// A food in the container or falling: a simulated body on the food layer (the dropper's
// previews are not simulated).
[[nodiscard]] inline bool InPlay(const engine::GameObject& o, int foodLayer) {
    if (o.Layer() != foodLayer || !o.ActiveInHierarchy() || o.IsDestroying()) {
        return false;
    }
    const auto* body = o.GetComponent<engine::Rigidbody2D>();
    return body != nullptr && body->Simulated();
}

[[nodiscard]] inline int FoodsInPlay(const engine::Engine& eng, int foodLayer) {
    return static_cast<int>(std::count_if(eng.Objects().begin(), eng.Objects().end(),
                                          [&](const auto& o) { return InPlay(*o, foodLayer); }));
}

}  // namespace playbench
