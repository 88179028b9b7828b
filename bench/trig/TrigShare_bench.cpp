// What the sine and cosine cost in a play frame. Box2D asks for them throughout a step (a
// rotation per body, per contact and solver pass, per time-of-impact probe). In this program
// Box2D's sinf, cosf and sincosf are the ones below, which answer one of five ways:
//   exact      base::SinCos, as the game has it,
//   lookup     this very frame's answers, written down before it by a sixth engine (which takes
//              the long way, so the exact engine's kept answers are its own), handed back in
//              order once the angle asked for is read: what the frame costs when the
//              trigonometry costs no more than a function that returns as soon as it has its
//              argument (the floor the shares are taken against),
//   list       the same answers handed back in order without waiting for the angle: no real
//              function can answer before it is asked, so this floor is lower still,
//   reference  base::SinCosReference, the long way to the same bits (what the game had before),
//   library    the C library's sincosf (it rounds a result differently now and then, so its
//              world drifts from the others').
// Each way runs in an engine of its own, every engine in the real play scene with the same
// game, frame for frame: the writing engine first, the five timed ones in turn after it. The
// game's single instances (the game manager, the mute manager, the account component) are set
// to each engine's own before its frame. Two games: "pile", 80 foods kept awake in the container
// (PlayPile's awake pile), and "bot", a game with a drop whenever dropping is open (PlayScene's
// bot). Counters: each way's median frame in microseconds; the sine and cosine's share of a
// frame, 1 - the median over frames of (floor frame / that way's frame), against the lookup
// floor (<way>_share) and the list floor (<way>_share_of_list); and the calls per frame. A
// replay that is not asked for exactly what the writing engine was asked stops the benchmark
// with an error.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayBench.h"
#include "base/DetMath.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/AppSetup.h"
#include "game/accounts/BackendInit.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/GameManager.h"
#include "game/flow/MuteManager.h"

namespace {

enum class Way { Record, Exact, Lookup, List, Reference, Library };
constexpr int kWays = 6;
constexpr std::array<const char*, kWays> kWayNames = {"record", "exact",     "lookup",
                                                      "list",   "reference", "library"};

struct Answer {
    std::uint32_t input = 0;
    float sine = 0.0f;
    float cosine = 0.0f;
};

struct Trig {
    Way way = Way::Exact;
    std::vector<Answer> tape;  // the frame's answers, as the writing engine was asked
    std::size_t next = 0;      // the replay's place in it
    bool parted = false;       // the replay was asked for something else
    std::uint64_t calls = 0;   // over the timed frames
    void (*library)(float, float*, float*) = nullptr;
    std::uint32_t zero = 0;  // set at run time, so the lookup's wait is not optimised away
};
Trig trig;

std::uint32_t Bits(float x) {
    std::uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void Answered(float x, float* sine, float* cosine) {
    switch (trig.way) {
        case Way::Record:
            base::SinCosReference(x, sine, cosine);
            trig.tape.push_back({Bits(x), *sine, *cosine});
            return;
        case Way::Exact:
            base::SinCos(x, sine, cosine);
            return;
        case Way::Lookup:
        case Way::List:
            if (trig.next < trig.tape.size() && trig.tape[trig.next].input == Bits(x)) {
                const auto& a = trig.tape[trig.next++];
                if (trig.way == Way::List) {
                    *sine = a.sine;
                    *cosine = a.cosine;
                    return;
                }
                // The answer waits for the angle: mixed with its bits and'ed with a zero the
                // compiler cannot see through.
                const std::uint32_t wait = Bits(x) & trig.zero;
                const std::uint32_t s = Bits(a.sine) ^ wait;
                const std::uint32_t c = Bits(a.cosine) ^ wait;
                std::memcpy(sine, &s, sizeof s);
                std::memcpy(cosine, &c, sizeof c);
                return;
            }
            trig.parted = true;
            base::SinCosReference(x, sine, cosine);
            return;
        case Way::Reference:
            base::SinCosReference(x, sine, cosine);
            return;
        case Way::Library:
            trig.library(x, sine, cosine);
            return;
    }
}

}  // namespace

// Box2D's trigonometry in this program (Debian's shared Box2D takes the program's definitions).
extern "C" {

float sinf(float x) {
    float s = 0.0f;
    float c = 0.0f;
    Answered(x, &s, &c);
    return s;
}

float cosf(float x) {
    float s = 0.0f;
    float c = 0.0f;
    Answered(x, &s, &c);
    return c;
}

void sincosf(float x, float* sine, float* cosine) {
    Answered(x, sine, cosine);
}

float atan2f(float y, float x) {
    return base::Atan2(y, x);
}

float expf(float x) {
    return base::Exp(x);
}

}  // extern "C"

namespace engine {
// Keeps engine/physics/Box2dMath.cpp (the game's own definitions of the above) out of this
// program.
void UseExactBox2dMath() {}
}  // namespace engine

namespace {

using Clock = std::chrono::steady_clock;

// One engine of the six, with its own preference folder and single instances.
struct Twin {
    Way way = Way::Exact;
    std::unique_ptr<engine::Engine> eng;
    std::string prefDir;
    engine::Ref<grubtide::GameManager> gameManager;
    engine::Ref<grubtide::MuteManager> muteManager;
    engine::Ref<grubtide::BackendInit> backend;
    grubtide::FoodDrop* drop = nullptr;
    std::vector<double> frameUs;

    void Enter() const {
        grubtide::GameManager::instance = gameManager;
        grubtide::MuteManager::Instance = muteManager;
        grubtide::BackendInit::instance = backend;
        trig.way = way;
    }
    void Leave() {
        gameManager = grubtide::GameManager::instance;
        muteManager = grubtide::MuteManager::Instance;
        backend = grubtide::BackendInit::instance;
        grubtide::GameManager::instance.Reset();
        grubtide::MuteManager::Instance.Reset();
        grubtide::BackendInit::instance.Reset();
    }
    ~Twin() {
        Enter();
        eng.reset();
        std::filesystem::remove_all(prefDir);
    }
};

enum class Game { Pile, Bot };

constexpr int kFoods = 80;
constexpr int kPileFrames = 1000;
constexpr int kBotFrames = 3000;

// The engine of one way, its game set up as far as timing begins; the message on failure.
std::string SetUp(Twin& t, Way way, Game game) {
    t.way = way;
    t.prefDir = (std::filesystem::temp_directory_path() /
                 ("grubtide-bench-trig-" + std::string(kWayNames[static_cast<int>(way)])))
                    .string();
    std::filesystem::remove_all(t.prefDir);
    engine::EngineConfig config;
    config.app = grubtide::GameIdentity();
    config.prefDir = t.prefDir;
    t.eng = std::make_unique<engine::Engine>(config);
    trig.way = Way::Reference;  // every engine builds the same world, the kept answers untouched
    std::string error;
    if (!playbench::LoadPlayScene(*t.eng, &error)) {
        return error;
    }
    if (game == Game::Pile) {
        t.eng->GetPhysics().SetAllowSleeping(false);
        if (!playbench::LayPile(*t.eng, kFoods, {}, &error)) {
            return error;
        }
    } else {
        engine::GameObject* capsule = t.eng->Find("Capsule");
        t.drop = capsule != nullptr ? capsule->GetComponent<grubtide::FoodDrop>() : nullptr;
        if (t.drop == nullptr) {
            return "the play scene has no dropper";
        }
    }
    t.Leave();
    return {};
}

// The bot's turn before frame f: a tap whenever dropping is open (PlayScene_bench's bot).
void BotTurn(Twin& t, int f, bool& down) {
    if (down) {
        t.eng->GetInput().PointerUp(0);
        down = false;
    } else if (t.drop->canDrop) {
        const float x = 260.0f + static_cast<float>((f * 37) % 560);
        t.eng->GetInput().PointerDown(0, {x, 800.0f});
        down = true;
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_TrigShareOfAPlayFrame(benchmark::State& state) {
    const Game game = state.range(0) == 0 ? Game::Pile : Game::Bot;
    engine::Log::SetStderr(false);
    trig.zero = static_cast<std::uint32_t>(state.range(0)) & 0U;
    trig.library = reinterpret_cast<void (*)(float, float*, float*)>(dlsym(RTLD_NEXT, "sincosf"));
    if (trig.library == nullptr) {
        state.SkipWithError("the C library's sincosf was not found");
        return;
    }
    // The writing engine first; the others take turns after it.
    std::array<Twin, kWays> twins;
    for (int w = 0; w < kWays; ++w) {
        if (const std::string error =
                SetUp(twins[static_cast<size_t>(w)], static_cast<Way>(w), game);
            !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const int frames = game == Game::Pile ? kPileFrames : kBotFrames;
    std::array<bool, kWays> down{};
    trig.calls = 0;
    trig.parted = false;
    trig.tape.reserve(1 << 16);
    int round = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int f = 0; f < frames; ++f, ++round) {
            std::array<int, kWays> order{};  // the writer, then the others in turn
            for (int k = 1; k < kWays; ++k) {
                order[static_cast<size_t>(k)] = 1 + (round + k - 1) % (kWays - 1);
            }
            trig.tape.clear();
            for (const int w : order) {
                Twin& t = twins[static_cast<size_t>(w)];
                t.Enter();
                if (game == Game::Bot) {
                    BotTurn(t, f, down[static_cast<size_t>(w)]);
                }
                trig.next = 0;
                const double dt = game == Game::Pile ? engine::Time::kFixedStep : 1.0 / 60.0;
                const auto t0 = Clock::now();
                t.eng->Frame(dt);
                const auto t1 = Clock::now();
                t.frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                if (t.way == Way::Record) {
                    trig.calls += trig.tape.size();
                }
                if ((t.way == Way::Lookup || t.way == Way::List) && trig.next != trig.tape.size()) {
                    trig.parted = true;
                }
                t.Leave();
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (trig.parted) {
        state.SkipWithError("the replay engine was asked for other angles than the exact one");
        return;
    }
    const auto shareOver = [&](const Twin& t, Way floorWay) {
        const std::vector<double>& floor = twins[static_cast<size_t>(floorWay)].frameUs;
        std::vector<double> ratios(t.frameUs.size());
        for (size_t i = 0; i < ratios.size(); ++i) {
            ratios[i] = floor[i] / t.frameUs[i];
        }
        return 1.0 - Median(ratios);
    };
    for (const Twin& t : twins) {
        if (t.way == Way::Record) {
            continue;
        }
        const std::string name = kWayNames[static_cast<int>(t.way)];
        state.counters[name + "_us"] = Median(t.frameUs);
        if (t.way == Way::Lookup || t.way == Way::List) {
            continue;
        }
        state.counters[name + "_share"] = shareOver(t, Way::Lookup);
        state.counters[name + "_share_of_list"] = shareOver(t, Way::List);
    }
    const double timedFrames =
        static_cast<double>(twins[static_cast<size_t>(Way::Lookup)].frameUs.size());
    state.counters["calls_per_frame"] = static_cast<double>(trig.calls) / timedFrames;
}

BENCHMARK(BM_TrigShareOfAPlayFrame)
    ->ArgName("bot")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
