// Headless frames per second of the engine's sandbox sample (balls and boxes in a container), the
// way `grubtide --headless` runs it: loaded from content, fixed 1/60 s frames, null backends.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "AllocationCounter.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

void BM_SandboxHeadlessFrames(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-sandbox").string();
    engine::Engine eng(config);
    std::string error;
    auto content = engine::Content::Load(GRUBTIDE_SANDBOX_CONTENT_DIR, eng.Registry(), &error);
    if (content == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng.SetContent(std::move(content));
    if (!eng.LoadSceneNow("Sandbox", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 300; ++i) {
        eng.Frame(1.0 / 60.0);  // let the pile settle first
    }
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        benchalloc::Start();
        eng.Frame(1.0 / 60.0);
        allocs += benchalloc::Stop();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(eng.Objects().size());
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_SandboxHeadlessFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
