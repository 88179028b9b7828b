// The game in a window (needs a display: run under xvfb-run on a machine without one).
//
// BM_WindowedStart: the game started windowed for one frame (`grubtide --frames 1`) beside the
// bare window-and-present program (BareWindow.cpp), each run seven times in turn as a child
// process: wall time from start to exit and peak resident memory, medians, and their ratios.
// The case "chosen" lets each pick its renderer as it does by itself (the bare program takes
// SDL's default, OpenGL, which under Xvfb is Mesa's software rasteriser; the game takes SDL's
// software renderer where there is no GPU, see SdlPlatform.cpp); "software" (no GL at all) and
// "opengl" ask both for the same one, to show what the game adds on top of that renderer.
// BM_WindowedFrames: frames per second of the play scene with a pile of foods, drawn and
// presented in a window, unpaced, on SDL's software renderer and on OpenGL (under Xvfb: Mesa's
// software rasteriser).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayBench.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/AppSetup.h"
#include "game/flow/RunSave.h"

extern char** environ;

namespace {

constexpr int kRuns = 7;

struct Exit {
    double seconds = 0.0;
    double rssMiB = 0.0;
    bool ok = false;
};

// Runs argv with the environment changed by sets ("NAME=value") and unsets ("NAME").
Exit RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& sets,
              const std::vector<std::string>& unsets) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool dropped =
            std::any_of(sets.begin(), sets.end(),
                        [&](const std::string& s) { return s.substr(0, s.find('=')) == name; }) ||
            std::find(unsets.begin(), unsets.end(), name) != unsets.end();
        if (!dropped) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), sets.begin(), sets.end());
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Exit out;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

bool HaveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run");
        return false;
    }
    return true;
}

void BM_WindowedStart(benchmark::State& state, const char* renderer) {
    if (!HaveDisplay(state)) {
        return;
    }
    const std::string pref =
        (std::filesystem::temp_directory_path() / "grubtide-bench-window").string();
    const bool chosen = std::string(renderer) == "chosen";
    std::vector<std::string> sets = {"SDL_AUDIODRIVER=dummy"};
    if (!chosen) {
        sets.push_back(std::string("SDL_RENDER_DRIVER=") + renderer);
    }
    if (std::string(renderer) == "software") {
        sets.emplace_back("SDL_FRAMEBUFFER_ACCELERATION=0");  // plain window images, as chosen
    }
    const std::vector<std::string> unsets = {"SDL_RENDER_DRIVER", "SDL_VIDEODRIVER",
                                             "SDL_FRAMEBUFFER_ACCELERATION"};
    std::vector<std::string> bare = {GRUBTIDE_BARE_WINDOW};
    if (!chosen) {
        bare.insert(bare.end(), {"--renderer", renderer});
    }
    const std::vector<std::string> game = {GRUBTIDE_GAME_EXE, "--frames", "1", "--pref-dir", pref};
    std::vector<double> bareMs, gameMs, bareMiB, gameMiB;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const Exit b = RunChild(bare, sets, unsets);
            const Exit g = RunChild(game, sets, unsets);
            if (!b.ok || !g.ok) {
                state.SkipWithError(b.ok ? "the game failed to start" : "the bare program failed");
                return;
            }
            bareMs.push_back(b.seconds * 1000.0);
            gameMs.push_back(g.seconds * 1000.0);
            bareMiB.push_back(b.rssMiB);
            gameMiB.push_back(g.rssMiB);
        }
    }
    state.counters["game_start_ms"] = Median(gameMs);
    state.counters["bare_start_ms"] = Median(bareMs);
    state.counters["start_ratio"] = Median(gameMs) / Median(bareMs);
    state.counters["game_rss_mib"] = Median(gameMiB);
    state.counters["bare_rss_mib"] = Median(bareMiB);
    state.counters["rss_ratio"] = Median(gameMiB) / Median(bareMiB);
    std::filesystem::remove_all(pref);
}

void BM_WindowedFrames(benchmark::State& state, const char* renderer) {
    if (!HaveDisplay(state)) {
        return;
    }
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir =
        (std::filesystem::temp_directory_path() / "grubtide-bench-window-frames").string();
    engine::Engine eng(config);
    eng.SetService(std::make_shared<grubtide::BackgroundSaves>());  // as the game's window does
    std::string error;
    if (!playbench::LoadPlayScene(eng, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
    if (std::string(renderer) == "software") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // plain X11 images, no GL at all
    }
    engine::WindowOptions options;
    options.title = "window bench";
    options.assetsDir = GRUBTIDE_BUILD_ASSETS_DIR;
    options.vsync = false;
    auto platform = engine::CreateSdlPlatform(options);
    if (!platform->Start(eng, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Unpaced: the scene's frame-rate limiter stands aside.
    if (engine::GameObject* limiter = eng.Find("FPS Limiter")) {
        limiter->SetActive(false);
    }
    eng.SetTargetFrameRate(0);
    // A pile: five rows of tiers 1 and 2 across the container.
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 8; ++col) {
            eng.Instantiate("Food " + std::to_string((row + col) % 2 + 1),
                            {225.0f + 90.0f * static_cast<float>(col),
                             440.0f + 90.0f * static_cast<float>(row), 0.0f});
        }
    }
    auto frame = [&] {
        platform->PollEvents(eng);
        eng.Frame(platform->FrameTime(eng));
        platform->EndFrame(eng);
    };
    for (int i = 0; i < 120; ++i) {
        frame();  // settle the pile, compile what is compiled on first use
    }
    std::int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
    state.counters["foods"] = playbench::FoodsInPlay(eng, eng.NameToLayer("Food"));
    platform.reset();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK_CAPTURE(BM_WindowedStart, chosen, "chosen")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowedStart, software, "software")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowedStart, opengl, "opengl")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowedFrames, software, "software")
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowedFrames, opengl, "opengl")->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
