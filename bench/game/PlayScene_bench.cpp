// A play scene headless, with a bot that drops as fast as the game allows (a tap whenever
// dropping is open), for 10 000 frames: frames per second; heap allocations per frame over the
// whole game (active play: drops, merges, previews rebuilt) and in quiet frames once the stack
// has settled (no tap, no object made in it or in the two frames before, since a new food's
// collider is built in the next step, none removed); drops, and the foods in play at the end
// and at most.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "AllocationCounter.h"
#include "PlayBench.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/AppSetup.h"
#include "game/drop/FoodDrop.h"

namespace {

// Ids grow with creation and objects are kept in id order.
int NewestId(const engine::Engine& eng) {
    return eng.Objects().empty() ? 0 : eng.Objects().back()->Id();
}

void BM_PlaySceneBotDrops(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-play").string();
    std::uint64_t quietAllocs = 0;
    std::uint64_t quietFrames = 0;
    std::uint64_t frames = 0;
    std::uint64_t allAllocs = 0;
    int drops = 0;
    int foodsEnd = 0;
    int foodsMax = 0;
    // GRUBTIDE_ALLOC_TRACE=1 prints the call stacks of allocations in quiet frames.
    const bool trace = std::getenv("GRUBTIDE_ALLOC_TRACE") != nullptr;
    benchalloc::SetTracing(trace);
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine eng(config);
        std::string error;
        if (!playbench::LoadPlayScene(eng, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* drop = eng.Find("Capsule")->GetComponent<grubtide::FoodDrop>();
        const int foodLayer = eng.NameToLayer("Food");
        state.ResumeTiming();
        bool down = false;
        int lastMade = 0;
        for (int f = 0; f < 10000; ++f) {
            const bool quiet = !down && !drop->canDrop;
            if (down) {
                eng.GetInput().PointerUp(0);
                down = false;
            } else if (drop->canDrop) {
                const float x = 260.0f + static_cast<float>((f * 37) % 560);
                eng.GetInput().PointerDown(0, {x, 800.0f});
                down = true;
                ++drops;
            }
            const size_t objectsBefore = eng.Objects().size();
            const int newestBefore = NewestId(eng);
            benchalloc::Start();
            eng.Frame(1.0 / 60.0);
            const std::uint64_t allocs = benchalloc::Stop();
            allAllocs += allocs;
            if (NewestId(eng) != newestBefore) {
                lastMade = f;
            }
            if (quiet && f > 600 && f - lastMade > 2 && eng.Objects().size() == objectsBefore) {
                quietAllocs += allocs;
                ++quietFrames;
                if (trace && allocs > 0) {
                    benchalloc::PrintTrace();
                }
            }
            ++frames;
            if (f % 60 == 0 || f == 9999) {
                foodsEnd = playbench::FoodsInPlay(eng, foodLayer);
                foodsMax = std::max(foodsMax, foodsEnd);
            }
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["quiet_frames"] = static_cast<double>(quietFrames);
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(allAllocs) / static_cast<double>(frames) : 0;
    state.counters["drops"] = drops;
    state.counters["foods_end"] = foodsEnd;
    state.counters["foods_max"] = foodsMax;
    state.counters["allocs_per_quiet_frame"] =
        quietFrames > 0 ? static_cast<double>(quietAllocs) / static_cast<double>(quietFrames) : 0;
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_PlaySceneBotDrops)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
