/*
 * Tallies what enters a trigger volume and flashes a warning sprite while food stays in it. Enter
 * events feed itemCount and Foods, from which GetAverage works out a mean tier. Stay events start
 * the flash and exit events stop it; they share flashing_, so that only one routine runs at a
 * time.
 */
#include "game/loss/FoodDetection.h"

#include <algorithm>
#include <numeric>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Lookup.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/loss/AlphaFlash.h"

namespace grubtide {

namespace Log = engine::Log;

void FoodDetection::Reflect(engine::Fields& f) {
    f.Field("itemCount", itemCount);
    f.Field("spriteRenderer", spriteRenderer);
    f.Field("flashInterval", flashInterval);
    f.Field("minAlpha", minAlpha);
    f.Field("maxAlpha", maxAlpha);
}

void FoodDetection::WriteState(nlohmann::json& state) const {
    state["itemCount"] = itemCount;
}

void FoodDetection::OnStart() {
    spriteRenderer = FindComponent<engine::SpriteRenderer>(GetEngine(), Objects::kHeightLimit);
}

bool FoodDetection::IsValidTag(std::string_view tag) {
    return TierOfTag(tag) != 0;
}

void FoodDetection::OnTriggerEnter(engine::Collider2D& other) {
    engine::GameObject& o = other.GetGameObject();
    if (auto* bomb = o.GetComponent<Bomb_Controller>()) {
        bomb->canDetect = true;
    }
    // Counts whatever enters, bombs and untagged objects included; only the tier sums below are
    // limited to foods.
    itemCount += 1;
    Log::Info("item count: " + std::to_string(itemCount));
    const int tier = TierOfTag(o.tag);
    if (tier == 0) {
        return;
    }
    Log::Info(o.tag);
    // Tiers start at 1 and indexes at 0: a food of tier 3 adds 3 to Foods[2].
    Foods[static_cast<size_t>(tier - 1)] += tier;
    Log::Info("Sum: " + std::to_string(std::accumulate(Foods.begin(), Foods.end(), 0)));
}

void FoodDetection::OnTriggerStay(engine::Collider2D& other) {
    if (!IsValidTag(other.GetGameObject().tag)) {
        return;
    }
    // One flash at a time: a stay arrives every physics step, and a new flash each time would
    // pile up routines that fight over the same alpha.
    if (!flashing_) {
        flashing_ = true;
        // The routine gets addresses of this component's members, so they must stay valid while it
        // runs.
        StartRoutine(
            AlphaFlash(GetEngine(), {&spriteRenderer, &flashInterval, &minAlpha, &maxAlpha}));
    }
    Log::Info("Start Flashing");
}

void FoodDetection::OnTriggerExit(engine::Collider2D& other) {
    if (!IsValidTag(other.GetGameObject().tag)) {
        return;
    }
    // Any food leaving stops the flash, even with others still inside: their next stay
    // starts it again.
    StopAllRoutines();
    flashing_ = false;
    if (spriteRenderer) {
        // The routine may have been cut off in mid-cycle, so the alpha is set back here.
        spriteRenderer->SetAlpha(minAlpha);
    }
}

int FoodDetection::GetAverage() const {
    int average = 0;
    if (itemCount > 0) {
        const int sum = std::accumulate(Foods.begin(), Foods.end(), 0);
        // A sum of 7 over 3 items gives 2. Merges lower itemCount but not the sums, so 25 over 2
        // can occur: that gives 12, held to 10.
        average = std::clamp(sum / itemCount, 0, 10);
    }
    Log::Info("Average: " + std::to_string(average));
    return average;
}

}  // namespace grubtide
