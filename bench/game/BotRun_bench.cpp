// A whole `grubtide --headless --bot` run, frame by frame: the bot plays from the menu through
// the modes (games, pauses, restarts, sign-ups, the boards, the test ads), and every game saves
// as it goes. Counters: heap allocations per frame made on the main thread over the whole run
// (the frame and the bot's turn after it; the services' own threads are not counted), those of
// the frames of a play scene alone, and frames per second. GRUBTIDE_ALLOC_TRACE=1 prints the
// call stacks of the allocations in play frames (the first few of each frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/runner/Runner.h"
#include "game/AppSetup.h"

namespace {

constexpr std::int64_t kFrames = 36'000;  // ten minutes at 60 frames a second

bool InPlay(const engine::Engine& eng) {
    return eng.ActiveScene().name.rfind("TestScene", 0) == 0;
}

void BM_BotRunAllocations(benchmark::State& state) {
    engine::Log::SetStderr(false);
    const auto dir = std::filesystem::temp_directory_path() / "grubtide-bench-bot";
    std::uint64_t allocs = 0;
    std::uint64_t frames = 0;
    std::uint64_t playAllocs = 0;
    std::uint64_t playFrames = 0;
    const bool trace = std::getenv("GRUBTIDE_ALLOC_TRACE") != nullptr;
    benchalloc::SetTracing(trace);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        engine::RunnerOptions options;
        options.headless = true;
        options.frames = kFrames;
        options.seed = 7;
        options.contentDir = GRUBTIDE_SOURCE_CONTENT_DIR;
        options.prefDir = (dir / "pref").string();
        grubtide::GameRunChoices choices;
        choices.bot = true;
        const engine::RunnerSetup setup = grubtide::MakeRunnerSetup(choices);
        engine::RunResult failure;
        std::unique_ptr<engine::RunSession> run =
            engine::RunSession::Start(options, setup, &failure);
        if (run == nullptr) {
            state.SkipWithError(failure.message.c_str());
            return;
        }
        state.ResumeTiming();
        for (;;) {
            const bool play = InPlay(run->GetEngine());
            benchalloc::Start();
            const bool ran = run->Frame();
            const std::uint64_t n = benchalloc::Stop();
            if (!ran) {
                break;
            }
            allocs += n;
            ++frames;
            if (play) {
                playAllocs += n;
                ++playFrames;
                if (trace && n > 0) {
                    benchalloc::PrintTrace();
                }
            }
        }
        state.PauseTiming();
        const engine::RunResult result = run->Finish();
        if (result.exitCode != engine::kExitOk) {
            state.SkipWithError(result.message.c_str());
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    state.counters["play_frames"] = static_cast<double>(playFrames);
    state.counters["allocs_per_play_frame"] =
        playFrames > 0 ? static_cast<double>(playAllocs) / static_cast<double>(playFrames) : 0.0;
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_BotRunAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
