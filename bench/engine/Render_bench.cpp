// Our renderer against a bare SDL loop drawing the same pictures at the same places.
//
// The frame: 300 sprites of four pictures (BuildPileScene), three filled bars, three buttons
// and a score label, drawn into a 540 x 960 field image. "Ours" is Renderer::Render on the
// scene (walking objects, sorting, batching, UI); "bare" is a hand-written loop of
// SDL_RenderCopyExF calls over a precomputed list with a prerendered label: the least any
// SDL program could do. Both end by reading one pixel back, so queued work is finished.
// RenderRatio alternates the two frame by frame and reports median and p99 of each and their
// ratio; run on the software renderer (what CI has) and on SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "RenderFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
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

// The bare side: the same pictures, places and label as plain SDL calls.
struct Bare {
    explicit Bare(Backend& b) : backend(b) {
        target =
            SDL_CreateTexture(b.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        const float k = static_cast<float>(kH) / engine::kFieldHeight;
        auto load = [&](const std::string& name) {
            SDL_Texture* t =
                IMG_LoadTexture(b.sdl, (b.assets + "/sprites/" + name + ".png").c_str());
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);  // the same smoothing as ours
            textures.push_back(t);
            return t;
        };
        SDL_Texture* red = load("red");
        SDL_Texture* green = load("green");
        SDL_Texture* blue = load("blue");
        SDL_Texture* white = load("white");
        SDL_Texture* byName[] = {red, green, blue, white};
        int i = 0;
        for (const auto& p : rendertest::PileLayout(kSprites)) {
            const float s = p.size * k;
            sprites.push_back(
                {byName[i++ % 4],
                 {p.at.x * k - s * 0.5f, (engine::kFieldHeight - p.at.y) * k - s * 0.5f, s, s},
                 -p.rotation});
        }
        for (int j = 0; j < 3; ++j) {
            const float cx = (200.0f + 340.0f * static_cast<float>(j)) * k;
            const float fill = 0.3f * static_cast<float>(j + 1);
            bars.push_back(
                {green, {cx - 150 * k, (1920 - 1800 - 20) * k, 300 * k * fill, 40 * k}, fill});
            buttons.push_back({white, {cx - 70 * k, (1920 - 1700 - 70) * k, 140 * k, 140 * k}, 0});
        }
        TTF_Init();
        font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            static_cast<int>(64 * k + 0.5f));
        if (font != nullptr) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, "12345", SDL_Color{255, 255, 255, 255});
            label = SDL_CreateTextureFromSurface(b.sdl, s);
            labelRect = {kW * 0.5f - s->w * 0.5f, (1920 - 1860) * k - s->h * 0.5f,
                         static_cast<float>(s->w), static_cast<float>(s->h)};
            SDL_FreeSurface(s);
        }
    }
    ~Bare() {
        for (SDL_Texture* t : textures) {
            SDL_DestroyTexture(t);
        }
        if (label != nullptr) {
            SDL_DestroyTexture(label);
        }
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
        SDL_DestroyTexture(target);
        TTF_Quit();
    }
    void Frame() {
        SDL_SetRenderTarget(backend.sdl, target);
        SDL_SetRenderDrawColor(backend.sdl, 0, 0, 0, 255);
        SDL_RenderClear(backend.sdl);
        for (const Draw& d : sprites) {
            SDL_RenderCopyExF(backend.sdl, d.texture, nullptr, &d.rect, d.angleOrFill, nullptr,
                              SDL_FLIP_NONE);
        }
        for (const Draw& d : bars) {
            const SDL_Rect src{0, 0, static_cast<int>(16 * d.angleOrFill), 16};
            SDL_RenderCopyF(backend.sdl, d.texture, &src, &d.rect);
        }
        for (const Draw& d : buttons) {
            SDL_RenderCopyF(backend.sdl, d.texture, nullptr, &d.rect);
        }
        if (label != nullptr) {
            SDL_RenderCopyF(backend.sdl, label, nullptr, &labelRect);
        }
        SDL_SetRenderTarget(backend.sdl, nullptr);
        backend.Finish();
    }
    struct Draw {
        SDL_Texture* texture;
        SDL_FRect rect;
        double angleOrFill;
    };
    Backend& backend;
    SDL_Texture* target = nullptr;
    std::vector<SDL_Texture*> textures;
    std::vector<Draw> sprites;
    std::vector<Draw> bars;
    std::vector<Draw> buttons;
    TTF_Font* font = nullptr;
    SDL_Texture* label = nullptr;
    SDL_FRect labelRect{};
};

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
    Bare bare(backend);
    ours.Frame();  // load pictures and the label before timing
    bare.Frame();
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
    Bare bare(backend);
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
