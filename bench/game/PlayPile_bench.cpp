// The real play scene ("TestScene", headless) with a pile of 80 foods in the container, one
// engine frame of one physics step against one raw Box2D step of the same world, interleaved in
// one loop. Two cases: the foods asleep (as the game lets them rest), and every body kept awake.
//
// The pile: rows of tiers 1 and 2 settle in the container until 80 foods rest there. Their merge
// rules are off while the pile is laid: merging, the container holds no more than about 45 of
// today's foods, and 80 is the load this benchmark is about. Asleep, the rules are on again
// before anything is timed (foods that already touch begin no new contact, so they rest side by
// side as in a game, with every component of play in place); awake, the bodies jitter and
// begin contacts all the time, and merging would empty the container within the run, so there
// the rules stay off and the foods stay 80 (the count is reported at the end). The foods carry no
// height marker, as foods that fell through the lid do not. The raw twin is a copy of the
// engine's Box2D world at that moment (PhysicsFixture's CloneWorld) with the layer matrix as a
// plain contact filter; its own contacts form in warm-up steps before any timing.
// Counters: medians and p99 of each side in microseconds and their ratios, foods in the
// container, bodies awake on each side, touching contacts, allocations per frame of each side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "PlayBench.h"
#include "TwinTiming.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/AppSetup.h"
#include "game/drop/MergeRule.h"
#include "game/loss/FoodHeightMarker.h"

namespace {

constexpr int kFoods = 80;
constexpr int kSamples = 1500;
constexpr int kWarmUp = 100;        // steps for the twin's contacts to form and settle
constexpr int kSettleFrames = 400;  // 8 s of game time per added row at most
// The container's inside (TestScene): walls' inner faces and the floor's top.
constexpr float kInnerLeft = 180.0f;
constexpr float kInnerRight = 900.0f;
constexpr float kFloorTop = 380.0f;

float PileTop(const engine::Engine& eng, int foodLayer) {
    float top = kFloorTop;
    for (const auto& o : eng.Objects()) {
        if (playbench::InPlay(*o, foodLayer)) {
            top = std::max(top, o->GetTransform().Position().y);
        }
    }
    return top;
}

// Row spacing: a tier-2 food's width, whatever content makes it.
float Pitch(engine::Engine& eng) {
    engine::GameObject* probe = eng.Instantiate("Food 2", {0.0f, -5000.0f, 0.0f});
    const auto* circle =
        probe != nullptr ? probe->GetComponent<engine::CircleCollider2D>() : nullptr;
    const float pitch = circle != nullptr ? 2.0f * circle->Radius() + 2.0f : 90.0f;
    if (probe != nullptr) {
        eng.Destroy(*probe);
    }
    return pitch;
}

void SpawnRow(engine::Engine& eng, int row, float y, float pitch) {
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
            merge->SetEnabled(false);  // until the pile is laid; see the file's head
        }
    }
}

void EnableMerges(engine::Engine& eng) {
    for (const auto& o : eng.Objects()) {
        if (auto* merge = o->GetComponent<grubtide::MergeRule>()) {
            merge->SetEnabled(true);
        }
    }
}

bool Settle(engine::Engine& eng) {
    for (int f = 0; f < kSettleFrames; ++f) {
        eng.Frame(engine::Time::kFixedStep);
        if (eng.GetTime().TimeScale() == 0.0) {
            return false;  // the game ended: the pile reached the lid
        }
    }
    return true;
}

int LayerOf(const b2Fixture& f) {
    return engine::ColliderOf(&f)->GetGameObject().Layer();
}

void BM_PlayPileFrameVsRaw(benchmark::State& state) {
    const bool asleep = state.range(0) != 0;
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-pile").string();
    engine::Engine eng(config);
    std::string error;
    if (!playbench::LoadPlayScene(eng, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng.GetPhysics().SetAllowSleeping(asleep);
    const int foodLayer = eng.NameToLayer("Food");
    const float pitch = Pitch(eng);
    int row = 0;
    while (playbench::FoodsInPlay(eng, foodLayer) < kFoods) {
        const float y = row == 0 ? kFloorTop + pitch * 0.5f : PileTop(eng, foodLayer) + pitch;
        SpawnRow(eng, row++, y, pitch);
        if (!Settle(eng) || row > 40) {
            state.SkipWithError("the pile did not come to rest inside the container");
            return;
        }
    }

    if (asleep) {
        EnableMerges(eng);
    }
    const int laid = playbench::FoodsInPlay(eng, foodLayer);
    std::array<std::uint32_t, 32> masks{};
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            masks[static_cast<size_t>(a)] |= eng.GetPhysics().LayersCollide(a, b) ? 1u << b : 0u;
        }
    }
    physicsfixture::LayerFilter filter(masks);
    auto raw = physicsfixture::CloneWorld(eng.GetPhysics().Internals().world, LayerOf);
    raw->SetContactFilter(&filter);
    for (int i = 0; i < kWarmUp; ++i) {
        eng.Frame(engine::Time::kFixedStep);
        physicsfixture::StepRaw(*raw);
    }

    benchtwins::Report(state, benchtwins::Run(state, eng, *raw));
    state.counters["foods"] = playbench::FoodsInPlay(eng, foodLayer);
    state.counters["foods_laid"] = laid;
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    state.counters["awake"] = eng.GetPhysics().AwakeBodyCount();
    state.counters["raw_awake"] = physicsfixture::AwakeBodies(*raw);
    state.counters["contacts"] = eng.GetPhysics().TouchingContactCount();
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_PlayPileFrameVsRaw)
    ->ArgName("asleep")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
