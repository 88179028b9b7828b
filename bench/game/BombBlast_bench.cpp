// What a bomb exploding in a full container costs: the frame in which an armed bomb lands in a
// settled pile of tier-1 foods filling the container to near its top (as many as their size
// allows; the counter "bodies" says how many), blasts four of them and explodes on the wall,
// against a plain frame
// of the same pile. Both frames hold exactly one physics step, so the plain frame stands for one
// step; the target is an extra cost (bomb frame minus plain frame) of at most one step.
// Counters: medians and p99 in microseconds, the extra cost in steps, bodies.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/drop/MergeRule.h"
#include "game/flow/RunSave.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 200;
constexpr int kRefillFrames = 40;  // the four new foods settle between samples
constexpr double kStep = engine::Time::kFixedStep;

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[at];
}

double TimeFrame(engine::Engine& eng) {
    const auto t0 = Clock::now();
    eng.Frame(kStep);
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// A tier-1 food that never merges, so the pile stays at its size. Returns its radius.
float AddFood(engine::Engine& eng, float x, float y) {
    engine::GameObject* f = eng.Instantiate("Food 1", {x, y, 0.0f});
    if (auto* rule = grubtide::MergeRule::Of(*f)) {
        rule->MarkUsed();
    }
    const auto* circle = f->GetComponent<engine::CircleCollider2D>();
    return circle != nullptr ? circle->Radius() : 24.0f;
}

void BM_BombInFullContainer(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir = (std::filesystem::temp_directory_path() /
                      ("grubtide-game-bench-" + std::to_string(::getpid())))
                         .string();
    engine::Engine eng(config);
    // As in a window: the periodic save is written in the background, never in the frame.
    eng.SetService(std::make_shared<grubtide::BackgroundSaves>());
    grubtide::RegisterGameComponents(eng.Registry());
    std::string error;
    auto content = engine::Content::Load(GRUBTIDE_SOURCE_CONTENT_DIR, eng.Registry(), &error);
    if (content == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng.SetContent(std::move(content));
    if (!eng.LoadSceneNow("TestScene", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Staggered rows across the container's 720 inner units, from the floor (380) to near its
    // top (1440), spaced by the foods' own size.
    const float r = AddFood(eng, 540.0f, 1300.0f);
    const float pitch = 2.0f * r + 2.0f;
    const int columns = static_cast<int>((720.0f - r) / pitch);
    for (float y = 380.0f + r + 2.0f; y < 1300.0f; y += pitch) {
        const bool odd = static_cast<int>((y - 380.0f) / pitch) % 2 == 1;
        for (int c = 0; c < columns; ++c) {
            AddFood(eng, 180.0f + r + 2.0f + pitch * static_cast<float>(c) + (odd ? r : 0.0f), y);
        }
    }
    for (int i = 0; i < 400; ++i) {
        eng.Frame(kStep);
    }

    std::vector<double> plain;
    std::vector<double> bomb;
    plain.reserve(kSamples);
    bomb.reserve(kSamples);
    int sample = 0;
    for (auto _ : state) {
        plain.push_back(TimeFrame(eng));
        // An armed bomb in the pile, touching the left wall: it blasts and explodes at once.
        const float y = 500.0f + 40.0f * static_cast<float>(sample % 8);
        engine::Ref<engine::GameObject> b = eng.Instantiate("Bomb", {215.0f, y, 0.0f});
        b->GetComponent<grubtide::Bomb_Controller>()->canDetect = true;
        bomb.push_back(TimeFrame(eng));
        if (b) {
            state.SkipWithError("the bomb did not explode in its first frame");
            break;
        }
        state.SetIterationTime(bomb.back() * 1e-6);
        for (int k = 0; k < grubtide::Bomb_Controller::kMaxBlasted; ++k) {
            AddFood(eng, 300.0f + 120.0f * static_cast<float>(k), 1300.0f);
        }
        for (int k = 0; k < kRefillFrames; ++k) {
            eng.Frame(kStep);
        }
        ++sample;
    }
    if (plain.empty() || bomb.empty()) {
        return;
    }
    std::vector<double> extra(plain.size());
    for (size_t i = 0; i < extra.size(); ++i) {
        extra[i] = bomb[i] - plain[i];
    }
    const double step = Percentile(plain, 0.5);
    state.counters["plain_med_us"] = step;
    state.counters["plain_p99_us"] = Percentile(plain, 0.99);
    state.counters["bomb_med_us"] = Percentile(bomb, 0.5);
    state.counters["bomb_p99_us"] = Percentile(bomb, 0.99);
    state.counters["extra_med_us"] = Percentile(extra, 0.5);
    state.counters["extra_p99_us"] = Percentile(extra, 0.99);
    state.counters["extra_steps_med"] = Percentile(extra, 0.5) / step;
    state.counters["extra_steps_p99"] = Percentile(extra, 0.99) / step;
    state.counters["bodies"] = eng.GetPhysics().BodyCount();
    std::filesystem::remove_all(config.prefDir);
}

BENCHMARK(BM_BombInFullContainer)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
