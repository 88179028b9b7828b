// Helpers of the play-scene benchmarks.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/GameComponents.h"
#include "game/drop/MergeRule.h"
#include "game/loss/FoodHeightMarker.h"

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

// ----- a pile in the container -----
// Rows of tiers 1 and 2 settle in the container ("TestScene") until it holds `foods`. Their
// merge rules are off while the pile is laid: merging, the container holds no more than about
// 45 of today's foods, and a pile of 80 is what the benchmarks are about. The foods carry no
// height marker, as foods that fell through the lid do not.
struct PileHooks {
    std::function<void()> rowMade;   // after each row is made, before its first frame
    std::function<void()> frameRun;  // after each frame
};

namespace pile {
constexpr int kSettleFrames = 400;  // 8 s of game time per added row
// The container's inside: walls' inner faces and the floor's top.
constexpr float kInnerLeft = 180.0f;
constexpr float kInnerRight = 900.0f;
constexpr float kFloorTop = 380.0f;

inline float Top(const engine::Engine& eng, int foodLayer) {
    float top = kFloorTop;
    for (const auto& o : eng.Objects()) {
        if (InPlay(*o, foodLayer)) {
            top = std::max(top, o->GetTransform().Position().y);
        }
    }
    return top;
}

// Row spacing: a tier-2 food's width, whatever content makes it.
inline float Pitch(engine::Engine& eng) {
    engine::GameObject* probe = eng.Instantiate("Food 2", {0.0f, -5000.0f, 0.0f});
    const auto* circle =
        probe != nullptr ? probe->GetComponent<engine::CircleCollider2D>() : nullptr;
    const float pitch = circle != nullptr ? 2.0f * circle->Radius() + 2.0f : 90.0f;
    if (probe != nullptr) {
        eng.Destroy(*probe);
    }
    return pitch;
}

inline void SpawnRow(engine::Engine& eng, int row, float y, float pitch) {
    const int perRow = static_cast<int>((kInnerRight - kInnerLeft) / pitch);
    for (int col = 0; col < perRow; ++col) {
        const int tier = (col + row) % 2 + 1;
        const float x =
            kInnerLeft + pitch * (static_cast<float>(col) + 0.5f) + (row % 2 == 1 ? 6.0f : -6.0f);
        engine::GameObject* food = eng.Instantiate("Food " + std::to_string(tier), {x, y, 0.0f});
        if (food == nullptr) {
            continue;
        }
        if (auto* marker = food->GetComponent<grubtide::FoodHeightMarker>()) {
            food->RemoveComponent(*marker);
        }
        if (auto* merge = food->GetComponent<grubtide::MergeRule>()) {
            merge->SetEnabled(false);  // until the pile is laid
        }
    }
}
}  // namespace pile

// False with a message when the pile does not come to rest inside the container.
[[nodiscard]] inline bool LayPile(engine::Engine& eng, int foods, const PileHooks& hooks,
                                  std::string* error) {
    const int foodLayer = eng.NameToLayer("Food");
    const float pitch = pile::Pitch(eng);
    int row = 0;
    while (FoodsInPlay(eng, foodLayer) < foods) {
        const float y =
            row == 0 ? pile::kFloorTop + pitch * 0.5f : pile::Top(eng, foodLayer) + pitch;
        pile::SpawnRow(eng, row++, y, pitch);
        if (hooks.rowMade) {
            hooks.rowMade();
        }
        for (int f = 0; f < pile::kSettleFrames; ++f) {
            eng.Frame(engine::Time::kFixedStep);
            if (hooks.frameRun) {
                hooks.frameRun();
            }
            if (eng.GetTime().TimeScale() == 0.0 || row > 40) {
                *error = "the pile did not come to rest inside the container";
                return false;  // the game ended: the pile reached the lid
            }
        }
    }
    return true;
}

// Switches the merge rules of every food back on.
inline void EnableMerges(engine::Engine& eng) {
    for (const auto& o : eng.Objects()) {
        if (auto* merge = o->GetComponent<grubtide::MergeRule>()) {
            merge->SetEnabled(true);
        }
    }
}

}  // namespace playbench
