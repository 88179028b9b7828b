// Our engine frame (one physics step, with every object's components walked) against a raw
// Box2D step of the identical world, interleaved in one loop so both see the same machine.
// Two cases per size: every body kept awake (a pile that never rests: Box2D's full work), and
// sleeping allowed as the game runs it, timed once the pile has fallen asleep (Box2D then does
// almost nothing, so any per-body work of ours shows).
// Counters: medians and p99 of each side in microseconds, their ratio, bodies, bodies awake,
// touching contacts, and heap allocations per step of each side and of our layer alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "AllocationCounter.h"
#include "PhysicsFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSettleSteps = 150;     // 3 s: the pile has come to rest
constexpr int kMaxSleepSteps = 3000;  // a minute at most for the last bodies to fall asleep
constexpr int kSamples = 1500;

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

void BM_PileEngineVsRaw(benchmark::State& state) {
    const int balls = static_cast<int>(state.range(0));
    const auto sleep =
        state.range(1) != 0 ? physicsfixture::Sleep::Allowed : physicsfixture::Sleep::Never;
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench").string();
    engine::Engine eng(config);
    physicsfixture::BuildEnginePile(eng, balls, sleep);
    auto raw = physicsfixture::BuildRawPile(balls, sleep);
    const double frame = engine::Time::kFixedStep;  // exactly one physics step per frame
    for (int i = 0; i < kSettleSteps; ++i) {
        eng.Frame(frame);
        physicsfixture::StepRaw(*raw);
    }
    for (int i = 0; sleep == physicsfixture::Sleep::Allowed && i < kMaxSleepSteps &&
                    physicsfixture::AwakeBodies(*raw) > 0;
         ++i) {
        eng.Frame(frame);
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
        // Alternate who goes first so neither always runs on the other's warm cache.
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
    const double oursMedian = Percentile(ours, 0.5);
    const double rawMedian = Percentile(theirs, 0.5);
    state.counters["engine_med_us"] = oursMedian;
    state.counters["raw_med_us"] = rawMedian;
    state.counters["ratio_med"] = oursMedian / rawMedian;
    state.counters["engine_p99_us"] = Percentile(ours, 0.99);
    state.counters["raw_p99_us"] = Percentile(theirs, 0.99);
    state.counters["ratio_p99"] = Percentile(ours, 0.99) / Percentile(theirs, 0.99);
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    state.counters["awake"] = eng.GetPhysics().AwakeBodyCount();
    state.counters["raw_awake"] = physicsfixture::AwakeBodies(*raw);
    state.counters["contacts"] = eng.GetPhysics().TouchingContactCount();
    state.counters["raw_contacts"] = [&] {
        int c = 0;
        for (const b2Contact* k = raw->GetContactList(); k != nullptr; k = k->GetNext()) {
            c += k->IsTouching() ? 1 : 0;
        }
        return c;
    }();
    state.counters["allocs_engine"] = static_cast<double>(ourAllocs) / n;
    state.counters["allocs_raw"] = static_cast<double>(rawAllocs) / n;
    state.counters["allocs_engine_total"] = static_cast<double>(ourAllocs);
    state.counters["allocs_raw_total"] = static_cast<double>(rawAllocs);
    state.counters["allocs_ours"] =
        (static_cast<double>(ourAllocs) - static_cast<double>(rawAllocs)) / n;
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_PileEngineVsRaw)
    ->ArgNames({"bodies", "asleep"})
    ->ArgsProduct({{50, 200, 500}, {0, 1}})
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
