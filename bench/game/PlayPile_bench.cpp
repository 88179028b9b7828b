// The real play scene ("TestScene", headless) with a pile of 80 foods in the container, one
// engine frame of one physics step against one raw Box2D step of the same world, interleaved in
// one loop. Two cases: the foods asleep (as the game lets them rest), and every body kept awake.
//
// The pile: rows of tiers 1 to 4 settle in the container until 80 foods rest there. Their merge
// rules are switched off while the pile is laid (else it would merge down to a few big foods)
// and on again before anything is timed: foods that already touch begin no new contact, so they
// rest side by side as in a game, with every component of play in place. The foods carry no
// height marker, as foods that fell through the lid do not. The raw
// twin is a copy of the engine's Box2D world at that moment (PhysicsFixture's CloneWorld) with
// the layer matrix as a plain contact filter; its own contacts form in warm-up steps before any
// timing. Counters: medians and p99 of each side in microseconds and their ratios, foods in the
// container, bodies awake on each side, touching contacts, allocations per frame of each side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PhysicsFixture.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/drop/MergeRule.h"
#include "game/loss/FoodHeightMarker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFoods = 80;
constexpr int kSamples = 1500;
constexpr int kWarmUp = 100;        // steps for the twin's contacts to form and settle
constexpr int kSettleFrames = 400;  // 8 s of game time per added row at most
// The container's inside (TestScene): walls' inner faces and the floor's top.
constexpr float kInnerLeft = 180.0f;
constexpr float kInnerRight = 900.0f;
constexpr float kFloorTop = 380.0f;
constexpr float kPitch = 90.0f;  // a tier-4 food is 87 across
constexpr int kPerRow = static_cast<int>((kInnerRight - kInnerLeft) / kPitch);

// The timed calls, apart so that a profiler can count just them:
//   valgrind --tool=callgrind --toggle-collect='*TimedEngineFrame*' <bench> --benchmark_filter=...
__attribute__((noinline)) void TimedEngineFrame(engine::Engine& eng) {
    eng.Frame(engine::Time::kFixedStep);
}
__attribute__((noinline)) void TimedRawStep(b2World& world) {
    physicsfixture::StepRaw(world);
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[at];
}

bool IsPileFood(const engine::GameObject& o, int foodLayer) {
    if (o.Layer() != foodLayer || !o.ActiveInHierarchy() || o.IsDestroying()) {
        return false;
    }
    const auto* body = o.GetComponent<engine::Rigidbody2D>();
    return body != nullptr && body->Simulated();  // the dropper's previews are not simulated
}

int CountFoods(const engine::Engine& eng, int foodLayer) {
    return static_cast<int>(std::count_if(
        eng.Objects().begin(), eng.Objects().end(),
        [&](const auto& o) { return IsPileFood(*o, foodLayer) && o->name.find("Food") == 0; }));
}

float PileTop(const engine::Engine& eng, int foodLayer) {
    float top = kFloorTop;
    for (const auto& o : eng.Objects()) {
        if (IsPileFood(*o, foodLayer)) {
            top = std::max(top, o->GetTransform().Position().y);
        }
    }
    return top;
}

void SpawnRow(engine::Engine& eng, int row, float y) {
    for (int col = 0; col < kPerRow; ++col) {
        const int tier = (col + 2 * row) % 4 + 1;
        const float x =
            kInnerLeft + kPitch * (static_cast<float>(col) + 0.5f) + (row % 2 == 1 ? 6.0f : -6.0f);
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
    grubtide::RegisterGameComponents(eng.Registry());
    std::string error;
    eng.SetContent(engine::Content::Load(GRUBTIDE_SOURCE_CONTENT_DIR, eng.Registry(), &error));
    if (!eng.LoadSceneNow("TestScene", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng.GetPhysics().SetAllowSleeping(asleep);
    const int foodLayer = eng.NameToLayer("Food");
    int row = 0;
    while (CountFoods(eng, foodLayer) < kFoods) {
        const float y = row == 0 ? kFloorTop + kPitch * 0.5f : PileTop(eng, foodLayer) + kPitch;
        SpawnRow(eng, row++, y);
        if (!Settle(eng) || row > 40) {
            state.SkipWithError("the pile did not come to rest inside the container");
            return;
        }
    }

    EnableMerges(eng);
    const int laid = CountFoods(eng, foodLayer);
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

    std::vector<double> ours;
    std::vector<double> theirs;
    ours.reserve(kSamples);
    theirs.reserve(kSamples);
    std::uint64_t ourAllocs = 0;
    std::uint64_t rawAllocs = 0;
    bool engineFirst = true;
    auto timeEngine = [&] {
        benchalloc::Start();
        const auto t0 = Clock::now();
        TimedEngineFrame(eng);
        const auto t1 = Clock::now();
        ourAllocs += benchalloc::Stop();
        ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    };
    auto timeRaw = [&] {
        benchalloc::Start();
        const auto t0 = Clock::now();
        TimedRawStep(*raw);
        const auto t1 = Clock::now();
        rawAllocs += benchalloc::Stop();
        theirs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    };
    for (auto _ : state) {
        if (engineFirst) {
            timeEngine();
            timeRaw();
        } else {
            timeRaw();
            timeEngine();
        }
        engineFirst = !engineFirst;
        state.SetIterationTime((ours.back() + theirs.back()) * 1e-6);
    }
    const double n = static_cast<double>(ours.size());
    state.counters["engine_med_us"] = Percentile(ours, 0.5);
    state.counters["raw_med_us"] = Percentile(theirs, 0.5);
    state.counters["ratio_med"] = Percentile(ours, 0.5) / Percentile(theirs, 0.5);
    state.counters["engine_p99_us"] = Percentile(ours, 0.99);
    state.counters["raw_p99_us"] = Percentile(theirs, 0.99);
    state.counters["ratio_p99"] = Percentile(ours, 0.99) / Percentile(theirs, 0.99);
    state.counters["foods"] = CountFoods(eng, foodLayer);
    state.counters["foods_laid"] = laid;
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    state.counters["awake"] = eng.GetPhysics().AwakeBodyCount();
    state.counters["raw_awake"] = physicsfixture::AwakeBodies(*raw);
    state.counters["contacts"] = eng.GetPhysics().TouchingContactCount();
    state.counters["allocs_engine"] = static_cast<double>(ourAllocs) / n;
    state.counters["allocs_raw"] = static_cast<double>(rawAllocs) / n;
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
