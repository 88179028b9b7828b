/*
 * Times engine frames and raw Box2D steps in pairs and turns the samples into benchmark counters.
 * Run fills Samples with one time per side for each iteration and a running allocation total per
 * side. Report then reduces them to medians, 99th percentiles, ratios and allocations per sample.
 * Index i in both time vectors belongs to the same iteration, which the paired ratio depends on.
 */
#include "TwinTiming.h"

#include <algorithm>
#include <chrono>

#include "AllocationCounter.h"
#include "PhysicsFixture.h"
#include "base/DetMath.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace benchtwins {

namespace {

using Clock = std::chrono::steady_clock;

__attribute__((noinline)) void TimedEngineFrame(engine::Engine& eng) {
    eng.Frame(engine::Time::kFixedStep);
}

__attribute__((noinline)) void TimedRawStep(b2World& world) {
    physicsfixture::StepRaw(world);
}

double Micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

}  // namespace

Samples Run(benchmark::State& state, engine::Engine& eng, b2World& raw) {
    Samples s;
    const auto expected = static_cast<size_t>(state.max_iterations);
    s.engineUs.reserve(expected);
    s.rawUs.reserve(expected);
    // The allocation counter is switched outside the two clock reads, and the sample is stored
    // after Stop, so neither the switching nor the vector counts against the engine.
    auto timeEngine = [&] {
        benchalloc::Start();
        const auto t0 = Clock::now();
        TimedEngineFrame(eng);
        const auto t1 = Clock::now();
        s.engineAllocs += benchalloc::Stop();
        s.engineUs.push_back(Micros(t0, t1));
    };
    // Both worlds ask for the same angles: each keeps its own answers of the sine and cosine,
    // as a game with one world would (else the second of the two finds every angle ready).
    std::vector<unsigned char> rawKept;
    // Both swaps sit outside the counted and timed stretch. The second undoes the first, so the
    // engine's next frame finds its own answers again.
    auto timeRaw = [&] {
        base::SwapKeptSinCos(rawKept);
        benchalloc::Start();
        const auto t0 = Clock::now();
        TimedRawStep(raw);
        const auto t1 = Clock::now();
        s.rawAllocs += benchalloc::Stop();
        s.rawUs.push_back(Micros(t0, t1));
        base::SwapKeptSinCos(rawKept);
    };
    bool engineFirst = true;
    for (auto _ : state) {
        if (engineFirst) {
            timeEngine();
            timeRaw();
        } else {
            timeRaw();
            timeEngine();
        }
        engineFirst = !engineFirst;
        // Manual time is in seconds and covers both sides: 300 us and 200 us report 0.0005 s. It
        // takes effect only if the benchmark is registered with UseManualTime.
        state.SetIterationTime((s.engineUs.back() + s.rawUs.back()) * 1e-6);
    }
    return s;
}

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void Report(benchmark::State& state, const Samples& s) {
    // At least 1, so the per-sample averages don't divide by zero when nothing ran.
    const double n = static_cast<double>(std::max<size_t>(s.engineUs.size(), 1));
    const double engineMed = Percentile(s.engineUs, 0.5);
    const double rawMed = Percentile(s.rawUs, 0.5);
    const double engineP99 = Percentile(s.engineUs, 0.99);
    const double rawP99 = Percentile(s.rawUs, 0.99);
    state.counters["engine_med_us"] = engineMed;
    state.counters["raw_med_us"] = rawMed;
    state.counters["ratio_med"] = engineMed / rawMed;
    std::vector<double> pairs(s.engineUs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = s.engineUs[i] / s.rawUs[i];
    }
    // Differs from ratio_med, which divides two separate medians. Engine times 10, 20, 90 against
    // raw 10, 40, 30 give paired ratios 1, 0.5, 3 and a median of 1, while ratio_med is 20 / 30,
    // about 0.67.
    state.counters["ratio_pair_med"] = Percentile(pairs, 0.5);
    state.counters["engine_p99_us"] = engineP99;
    state.counters["raw_p99_us"] = rawP99;
    state.counters["ratio_p99"] = engineP99 / rawP99;
    const auto ours = static_cast<double>(s.engineAllocs);
    const auto theirs = static_cast<double>(s.rawAllocs);
    state.counters["allocs_engine"] = ours / n;
    state.counters["allocs_raw"] = theirs / n;
    state.counters["allocs_engine_total"] = ours;
    state.counters["allocs_raw_total"] = theirs;
    // Subtracted as doubles, so it goes negative when the raw side allocates more.
    state.counters["allocs_ours"] = (ours - theirs) / n;
}

}  // namespace benchtwins
