// What finding the main camera costs in a play scene: the dropper converts the finger's screen
// point to the world (ScreenToWorld) in every physics step while a finger is down, and the UI
// system does the same for each pointer test over a world-space canvas. The real play scene
// ("TestScene", headless) with 30 foods in it, as in the middle of a game. Counters: one
// ScreenToWorld in nanoseconds, the same conversion done by hand from the camera's numbers (what
// it costs once the camera is known), the scene's objects, a frame with a finger held and
// moving in microseconds (median), and the conversions' share of that frame (one per physics
// step: 50 steps a second at 60 frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayBench.h"
#include "TwinTiming.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/AppSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFoods = 30;
constexpr int kCalls = 20000;
constexpr int kFrames = 600;

__attribute__((noinline)) engine::Vec3 Convert(const engine::Engine& eng, engine::Vec3 screen) {
    return engine::ScreenToWorld(eng, screen);
}

// The camera's own mapping, with its numbers read once: the floor of any lookup.
__attribute__((noinline)) engine::Vec3 ConvertKnown(const engine::Affine& m, engine::Vec3 screen) {
    return {(screen.x - m.tx) / m.a, (screen.y - m.ty) / m.d, screen.z};
}

void BM_ScreenToWorldInPlayScene(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-camera").string();
    engine::Engine eng(config);
    std::string error;
    if (!playbench::LoadPlayScene(eng, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < kFoods; ++i) {
        const float x = 240.0f + static_cast<float>((i * 97) % 600);
        const float y = 420.0f + static_cast<float>(i / 6) * 110.0f;
        eng.Instantiate("Food " + std::to_string(1 + i % 3), {x, y, 0.0f});
    }
    for (int f = 0; f < 120; ++f) {
        eng.Frame(engine::Time::kFixedStep);
    }
    const engine::Camera* camera = engine::Camera::Main(eng);
    if (camera == nullptr) {
        state.SkipWithError("the play scene has no camera");
        return;
    }
    const engine::Affine known = camera->WorldToScreen();

    std::vector<double> lookupNs;
    std::vector<double> knownNs;
    float sink = 0.0f;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            sink += Convert(eng, {static_cast<float>(i % 1080), 900.0f, 0.0f}).x;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            sink += ConvertKnown(known, {static_cast<float>(i % 1080), 900.0f, 0.0f}).x;
        }
        const auto t2 = Clock::now();
        lookupNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls);
        knownNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kCalls);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    benchmark::DoNotOptimize(sink);

    // Frames with the first finger held down and sliding along the top: the dropper follows.
    std::vector<double> frameUs;
    eng.GetInput().PointerDown(0, {300.0f, 400.0f});
    for (int f = 0; f < kFrames; ++f) {
        eng.GetInput().PointerMove(0, {300.0f + static_cast<float>(f % 400), 400.0f});
        const auto t0 = Clock::now();
        eng.Frame(1.0 / 60.0);
        frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    eng.GetInput().PointerUp(0);

    const double lookup = benchtwins::Percentile(lookupNs, 0.5);
    const double frame = benchtwins::Percentile(frameUs, 0.5);
    state.counters["screen_to_world_ns"] = lookup;
    state.counters["known_camera_ns"] = benchtwins::Percentile(knownNs, 0.5);
    state.counters["objects"] = static_cast<double>(eng.Objects().size());
    state.counters["frame_held_us"] = frame;
    state.counters["share_of_frame"] = lookup * 1e-3 * (50.0 / 60.0) / frame;
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_ScreenToWorldInPlayScene)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
