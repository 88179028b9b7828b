// The pointer test as the drop controller runs it (several times per physics step): a menu's
// worth of controls, some nested under panels and canvases, hit at a point over two of them.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

void UiHitTest(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-bench-ui").string();
    engine::Engine eng(config);
    const int panels = static_cast<int>(state.range(0));
    for (int p = 0; p < panels; ++p) {
        engine::GameObject& panel = eng.CreateObject("Panel");
        panel.GetTransform().SetPosition({540, 200.0f + 150.0f * static_cast<float>(p), 0});
        panel.AddComponent<engine::Canvas>()->sortingOrder = p % 3;
        panel.AddComponent<engine::Image>()->size = {1000, 140};
        for (int b = 0; b < 4; ++b) {
            engine::GameObject& button = eng.CreateObject("Button");
            button.tag = "Button";
            button.GetTransform().SetParent(&panel, false);
            button.GetTransform().SetLocalPosition(
                {-375.0f + 250.0f * static_cast<float>(b), 0, 0});
            button.AddComponent<engine::Image>()->size = {200, 100};
            engine::GameObject& label = eng.CreateObject("Label");
            label.GetTransform().SetParent(&button, false);
            label.AddComponent<engine::Text>()->size = {200, 100};
        }
    }
    std::vector<engine::UiHit> hits;
    const engine::Vec2 point{165, 1920 - 200};  // over the first panel's first button
    for (auto _ : state) {
        eng.GetUi().HitTest(point, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["controls"] = static_cast<double>(panels * 9);
    state.counters["hits"] = static_cast<double>(hits.size());
}

BENCHMARK(UiHitTest)->Arg(4)->Arg(10);

}  // namespace
