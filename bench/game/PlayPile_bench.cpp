// The real play scene ("TestScene", headless) with a pile of 80 foods in the container, one
// engine frame of one physics step against one raw Box2D step of the same world, interleaved in
// one loop. Two cases: the foods asleep (as the game lets them rest), and every body kept awake.
//
// The pile: playbench::LayPile. Asleep, the merge rules are on again before anything is timed
// (foods that already touch begin no new contact, so they rest side by side as in a game, with
// every component of play in place); awake, the bodies jitter and begin contacts all the time,
// and merging would empty the container within the run, so there the rules stay off and the
// foods stay 80 (the count is reported at the end).
// The raw twin (benchtwins::RawTwin) is there from the start: a plain Box2D world that gets each
// body the engine makes before its first step and steps with the engine, frame for frame, with
// the same layer matrix and the same once-only sensors, so both worlds carry the same contacts,
// warm starts and sleeping bodies when the timing begins.
// Counters: medians and p99 of each side in microseconds and their ratios, foods in the
// container, bodies awake and touching contacts on each side, allocations per frame of each side.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "PlayBench.h"
#include "RawTwin.h"
#include "TwinTiming.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/AppSetup.h"

namespace {

constexpr int kFoods = 80;
constexpr int kSamples = 1500;
constexpr int kWarmUp = 100;  // frames with the merge rules back on, before any timing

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
    benchtwins::RawTwin raw(eng);
    playbench::PileHooks lockstep;
    lockstep.rowMade = [&] { raw.Follow(); };
    lockstep.frameRun = [&] {
        raw.Step();
        raw.Follow();
    };
    if (!playbench::LayPile(eng, kFoods, lockstep, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int foodLayer = eng.NameToLayer("Food");
    const int laid = playbench::FoodsInPlay(eng, foodLayer);
    if (asleep) {
        playbench::EnableMerges(eng);
    }
    for (int i = 0; i < kWarmUp; ++i) {
        eng.Frame(engine::Time::kFixedStep);
        lockstep.frameRun();
    }

    benchtwins::Report(state, benchtwins::Run(state, eng, raw.World()));
    state.counters["foods"] = playbench::FoodsInPlay(eng, foodLayer);
    state.counters["foods_laid"] = laid;
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    state.counters["raw_bodies"] = raw.Bodies();
    state.counters["awake"] = eng.GetPhysics().AwakeBodyCount();
    state.counters["raw_awake"] = raw.AwakeBodies();
    state.counters["contacts"] = eng.GetPhysics().TouchingContactCount();
    state.counters["raw_contacts"] = raw.TouchingContacts();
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
