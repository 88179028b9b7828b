// Our engine frame against a raw Box2D step of the same world, timed side by side: the two
// interleaved in one loop (who goes first alternates, so neither always runs on the other's
// warm cache), each sample a single frame or step, with the heap allocations of each side.
// Shared by the pile and play-scene benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

namespace engine {
class Engine;
}

namespace benchtwins {

struct Samples {
    std::vector<double> engineUs;
    std::vector<double> rawUs;
    std::uint64_t engineAllocs = 0;
    std::uint64_t rawAllocs = 0;
};

// One engine frame of exactly one physics step, one raw step per iteration of state.
// The timed calls are functions of their own, so that a profiler can count just them:
//   valgrind --tool=callgrind --toggle-collect='*TimedEngineFrame*' <bench> --benchmark_filter=..
[[nodiscard]] Samples Run(benchmark::State& state, engine::Engine& eng, b2World& raw);

// Counters: engine_med_us, raw_med_us, ratio_med, engine_p99_us, raw_p99_us, ratio_p99,
// allocs_engine, allocs_raw (per sample), allocs_ours (the difference) and their totals.
void Report(benchmark::State& state, const Samples& samples);

// The q-quantile (0..1) of the values, nearest rank.
[[nodiscard]] double Percentile(std::vector<double> values, double q);

}  // namespace benchtwins
