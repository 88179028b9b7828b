// Our renderer against a bare SDL loop drawing the same picture.
//
// The frame: 300 sprites of four pictures (BuildPileScene), three filled bars, three buttons
// and a score label, drawn into a 540 x 960 field image. "Ours" is Renderer::Render on the
// scene (walking objects, sorting, batching, UI). "Bare" draws the very same triangles the
// fastest plain way SDL offers: the vertices worked out once beforehand, one
// SDL_RenderGeometry per run of one texture in drawing order, into an image of its own: the
// least any SDL program could do for this picture. A check reads both images back and counts
// the pixels that differ (pixels_differ, 0 when the pictures are the same). Both frames end
// by reading one pixel back, so queued work is finished. RenderRatio alternates the two frame
// by frame and reports median and p99 of each and their ratio; run on the software renderer
// (what CI has) and on SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "RenderFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/sdl/Batcher.h"
#include "engine/sdl/Renderer.h"

namespace {

constexpr int kSprites = 300;
constexpr int kW = 540;
constexpr int kH = 960;

// One SDL renderer of a kind, with the assets both sides draw.
struct Backend {
    enum class Kind { Software, OffscreenDriver };
    explicit Backend(Kind kind) {
        engine::Log::SetStderr(false);
        assets = (std::filesystem::temp_directory_path() / "grubtide-bench-assets").string();
        rendertest::WriteFixtureSprites(assets);
        if (kind == Kind::OffscreenDriver) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");  // an environment setting still wins
            video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            window = video ? SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_HIDDEN) : nullptr;
            if (window != nullptr) {
                sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
            }
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
            sdl = SDL_CreateSoftwareRenderer(surface);
        }
    }
    ~Backend() {
        if (sdl != nullptr) {
            SDL_DestroyRenderer(sdl);
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (video) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        std::filesystem::remove_all(assets);
    }
    void Finish() const {
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }

    std::string assets;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    bool video = false;
};

// Our side: an engine with the scene and a Renderer on the backend.
struct Ours {
    explicit Ours(Backend& b) : backend(b) {
        engine::EngineConfig config;
        config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-pref").string();
        eng = std::make_unique<engine::Engine>(config);
        rendertest::BuildPileScene(*eng, kSprites);
        renderer = std::make_unique<engine::Renderer>(b.sdl, b.assets);
        renderer->SetFieldSize(kW, kH);
    }
    void Frame() {
        renderer->Render(*eng);
        backend.Finish();
    }
    Backend& backend;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::Renderer> renderer;
};

// The bare side: ours' triangles of one frame, replayed as plain SDL calls.
struct Bare {
    explicit Bare(Backend& b, Ours& ours) : backend(b) {
        target =
            SDL_CreateTexture(b.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        std::vector<engine::GeometryCall> calls;
        ours.renderer->CaptureNextFrame(&calls);
        ours.Frame();
        // One call per run of one texture: neighbours with the same texture go together.
        for (engine::GeometryCall& c : calls) {
            if (!runs.empty() && runs.back().texture == c.texture) {
                engine::GeometryCall& run = runs.back();
                const int base = static_cast<int>(run.vertices.size());
                run.vertices.insert(run.vertices.end(), c.vertices.begin(), c.vertices.end());
                for (int i : c.indices) {
                    run.indices.push_back(base + i);
                }
            } else {
                runs.push_back(std::move(c));
            }
        }
        const engine::Camera* camera = engine::Camera::Main(*ours.eng);
        background = camera != nullptr ? camera->backgroundColor : engine::Color{};
    }
    ~Bare() { SDL_DestroyTexture(target); }
    void Frame() {
        SDL_SetRenderTarget(backend.sdl, target);
        SDL_SetRenderDrawBlendMode(backend.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(backend.sdl, Channel(background.r), Channel(background.g),
                               Channel(background.b), 255);
        SDL_RenderClear(backend.sdl);
        SDL_SetRenderDrawBlendMode(backend.sdl, SDL_BLENDMODE_BLEND);
        for (const engine::GeometryCall& run : runs) {
            SDL_RenderGeometry(backend.sdl, run.texture, run.vertices.data(),
                               static_cast<int>(run.vertices.size()), run.indices.data(),
                               static_cast<int>(run.indices.size()));
        }
        SDL_SetRenderTarget(backend.sdl, nullptr);
        backend.Finish();
    }
    static Uint8 Channel(float v) {
        return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    // The bare image, as RGBA bytes from the top.
    std::vector<std::uint8_t> Pixels() const {
        std::vector<std::uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
        SDL_SetRenderTarget(backend.sdl, target);
        SDL_RenderReadPixels(backend.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), kW * 4);
        SDL_SetRenderTarget(backend.sdl, nullptr);
        return rgba;
    }
    Backend& backend;
    SDL_Texture* target = nullptr;
    std::vector<engine::GeometryCall> runs;
    engine::Color background;
};

// Pixels whose colour differs between our image and the bare one.
int PixelsThatDiffer(Ours& ours, const Bare& bare) {
    std::vector<std::uint8_t> mine;
    int w = 0;
    int h = 0;
    std::string error;
    if (!ours.renderer->ReadPixels(mine, w, h, &error) || w != kW || h != kH) {
        return -1;
    }
    const std::vector<std::uint8_t> theirs = bare.Pixels();
    int differ = 0;
    for (size_t i = 0; i + 3 < mine.size(); i += 4) {
        differ +=
            std::equal(mine.begin() + static_cast<long>(i), mine.begin() + static_cast<long>(i) + 4,
                       theirs.begin() + static_cast<long>(i))
                ? 0
                : 1;
    }
    return differ;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void RenderRatio(benchmark::State& state, Backend::Kind kind) {
    Backend backend(kind);
    if (backend.sdl == nullptr) {
        state.SkipWithError("no SDL renderer of this kind here");
        return;
    }
    Ours ours(backend);
    ours.Frame();  // load pictures and the label before timing
    Bare bare(backend, ours);
    bare.Frame();
    ours.Frame();
    const int differ = PixelsThatDiffer(ours, bare);
    std::vector<double> oursMs;
    std::vector<double> bareMs;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours.Frame();
        const auto t1 = Clock::now();
        bare.Frame();
        const auto t2 = Clock::now();
        oursMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bareMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double oursMedian = Percentile(oursMs, 0.5);
    const double bareMedian = Percentile(bareMs, 0.5);
    state.counters["ours_median_ms"] = oursMedian;
    state.counters["ours_p99_ms"] = Percentile(oursMs, 0.99);
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["bare_p99_ms"] = Percentile(bareMs, 0.99);
    state.counters["ratio_median"] = oursMedian / bareMedian;
    state.counters["draw_calls"] = ours.renderer->Stats().drawCalls;
    state.counters["bare_calls"] = static_cast<double>(bare.runs.size());
    state.counters["pixels_differ"] = differ;
    state.counters["sprites"] = ours.renderer->Stats().sprites;
}

// Our frame alone, for its own median and p99 over repetitions.
void OurFrame(benchmark::State& state, Backend::Kind kind) {
    Backend backend(kind);
    if (backend.sdl == nullptr) {
        state.SkipWithError("no SDL renderer of this kind here");
        return;
    }
    Ours ours(backend);
    ours.Frame();
    for (auto _ : state) {
        ours.Frame();
    }
}

void BareFrame(benchmark::State& state, Backend::Kind kind) {
    Backend backend(kind);
    if (backend.sdl == nullptr) {
        state.SkipWithError("no SDL renderer of this kind here");
        return;
    }
    Ours ours(backend);
    ours.Frame();
    Bare bare(backend, ours);
    bare.Frame();
    for (auto _ : state) {
        bare.Frame();
    }
}

double P99(const std::vector<double>& v) {
    return Percentile(v, 0.99);
}

BENCHMARK_CAPTURE(RenderRatio, software, Backend::Kind::Software)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(RenderRatio, offscreen_driver, Backend::Kind::OffscreenDriver)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(OurFrame, software, Backend::Kind::Software)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", P99)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BareFrame, software, Backend::Kind::Software)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", P99)
    ->ReportAggregatesOnly(true);

}  // namespace
