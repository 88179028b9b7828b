// Our engine frame (one physics step, with every object's components walked) against a raw
// Box2D step of the identical world, interleaved in one loop so both see the same machine.
// Two cases per size: every body kept awake (a pile that never rests: Box2D's full work), and
// sleeping allowed as the game runs it, timed once the pile has fallen asleep (Box2D then does
// almost nothing, so any per-body work of ours shows). The balls carry what our foods carry; a
// third argument (hooks:1) gives each ball a behaviour with per-frame and per-step hooks too,
// which shows what calling those costs against a pile that does nothing.
// Counters: medians and p99 of each side in microseconds, their ratio, bodies, bodies awake,
// touching contacts, and heap allocations per step of each side and of our layer alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "PhysicsFixture.h"
#include "TwinTiming.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace {

constexpr int kSettleSteps = 150;     // 3 s: the pile has come to rest
constexpr int kMaxSleepSteps = 3000;  // a minute at most for the last bodies to fall asleep
constexpr int kSamples = 1500;

int TouchingContacts(b2World& world) {
    int n = 0;
    for (const b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext()) {
        n += c->IsTouching() ? 1 : 0;
    }
    return n;
}

void BM_PileEngineVsRaw(benchmark::State& state) {
    const int balls = static_cast<int>(state.range(0));
    const auto sleep =
        state.range(1) != 0 ? physicsfixture::Sleep::Allowed : physicsfixture::Sleep::Never;
    const auto hooks = state.range(2) != 0 ? physicsfixture::BodyHooks::FrameAndStep
                                           : physicsfixture::BodyHooks::AsFoods;
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench").string();
    engine::Engine eng(config);
    physicsfixture::BuildEnginePile(eng, balls, sleep, hooks);
    auto raw = physicsfixture::BuildRawPile(balls, sleep);
    auto step = [&] {
        eng.Frame(engine::Time::kFixedStep);  // exactly one physics step per frame
        physicsfixture::StepRaw(*raw);
    };
    for (int i = 0; i < kSettleSteps; ++i) {
        step();
    }
    for (int i = 0; sleep == physicsfixture::Sleep::Allowed && i < kMaxSleepSteps &&
                    physicsfixture::AwakeBodies(*raw) > 0;
         ++i) {
        step();
    }
    benchtwins::Report(state, benchtwins::Run(state, eng, *raw));
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    state.counters["awake"] = eng.GetPhysics().AwakeBodyCount();
    state.counters["raw_awake"] = physicsfixture::AwakeBodies(*raw);
    state.counters["contacts"] = eng.GetPhysics().TouchingContactCount();
    state.counters["raw_contacts"] = TouchingContacts(*raw);
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_PileEngineVsRaw)
    ->ArgNames({"bodies", "asleep", "hooks"})
    ->ArgsProduct({{50, 200, 500}, {0, 1}, {0}})
    ->Args({50, 1, 1})
    ->Args({200, 1, 1})
    ->Args({500, 0, 1})
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
