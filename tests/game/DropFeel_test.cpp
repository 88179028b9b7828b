// How a drop feels under the finger, measured: where taps and drags land by touch, mouse, keys
// and gamepad across the dropper's range in every play scene, whether a drop at a wall falls
// straight, and how the held food shows the lock after a drop.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/input/Input.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runner/InputScript.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/drop/DropReadyLook.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/PauseMenu.h"

using gametest::GameTest;
using grubtide::FoodDrop;

namespace {

const char* const kPlayScenes[] = {"TestScene", "TestScene 1", "TestScene 2"};
constexpr float kLandingTolerance = 8.0f;  // world units between the finger and the drop
constexpr int kAimY = 900;                 // screen y of the finger: over the container
constexpr float kFloorTop = 380.0f;        // world y of the container's floor

enum class Device { Touch, Mouse, Keys, Pad };

// A gesture as input script lines, each at a frame offset from the gesture's start. Touch, keys
// and pads play them through the headless script; the mouse as the desktop's SDL events.
struct Line {
    int at;
    std::string text;
};

// A finger or the mouse: down at `from`, moved to `to` in `moveFrames` frames (one move a
// frame), lifted `upAfter` frames after the last move (0: in the same frame, as a phone sends a
// finger's last move with its lift). Positions are shares of the dropper's range with what it
// holds: 0 its left end, 1 its right end, outside 0..1 past a wall.
struct PointerGesture {
    const char* name;
    float from;
    float to;
    int moveFrames;
    int upAfter;
};

// A tap is down and up within 3 frames. Each gesture starts far from where the last one left
// the dropper, and one frame later in the 5-steps-in-6-frames cadence than the last.
const PointerGesture kPointerGestures[] = {
    {"tap at the left end, lifted in its frame", 0.0f, 0.0f, 0, 0},
    {"tap at the right end, 1 frame", 1.0f, 1.0f, 0, 1},
    {"tap a quarter in, 2 frames", 0.25f, 0.25f, 0, 2},
    {"tap three quarters in, 3 frames", 0.75f, 0.75f, 0, 3},
    {"tap in the middle, 1 frame", 0.5f, 0.5f, 0, 1},
    {"tap a tenth in, 2 frames", 0.1f, 0.1f, 0, 2},
    {"tap nine tenths in, lifted in its frame", 0.9f, 0.9f, 0, 0},
    {"tap past the left wall, 1 frame", -0.3f, -0.3f, 0, 1},
    {"tap past the right wall, 3 frames", 1.3f, 1.3f, 0, 3},
    {"quick drag left to right, lifted with the last move", 0.05f, 0.95f, 3, 0},
    {"quick drag right to left", 0.9f, 0.2f, 2, 1},
    {"short flick", 0.45f, 0.6f, 1, 0},
    {"drag, hold still, then lift", 0.3f, 0.7f, 10, 20},
    {"slow drag across the range", 1.0f, 0.0f, 40, 0},
};

// Keys and pads aim with a finger of their own that slides while a direction is held (with
// the d-pad or the stick on a pad) and lifts on the drop press.
struct ControlGesture {
    const char* name;
    int push;        // -1 left, +1 right, 0 no aiming
    int holdFrames;  // how long the direction is held
    int dropAfter;   // frames from letting go to the drop press; -1: pressed while still held
    bool stick;      // pad: the left stick instead of the d-pad
};

const ControlGesture kControlGestures[] = {
    {"drop where the dropper stands", 0, 0, 0, false},
    {"a short push right, then drop", 1, 3, 1, false},
    {"a long push left, then drop at once", -1, 30, 0, true},
    {"a push right, drop while still moving", 1, 15, -1, true},
    {"a push left, settle, then drop", -1, 8, 30, false},
    {"a long push right into the wall", 1, 60, 2, true},
    {"a short push left, drop 2 frames later", -1, 2, 2, false},
};

// The desktop platform, offscreen, fed a gesture's lines as the mouse's SDL events.
class MousePlatform final : public engine::Platform {
public:
    explicit MousePlatform(engine::Engine& e) : engine_(e) {
        engine::WindowOptions options;
        options.offscreen = true;
        options.width = 270;  // a quarter of the field: a window point is four field units
        options.height = 480;
        sdl_ = engine::CreateSdlPlatform(options);
    }
    void Play(std::vector<Line> lines, std::uint64_t startFrame) {
        lines_ = std::move(lines);
        start_ = startFrame;
    }
    bool Start(engine::Engine& e, std::string* error) override { return sdl_->Start(e, error); }
    bool PollEvents(engine::Engine& e) override {
        const auto coming = e.GetTime().FrameCount() + 1;
        for (const Line& l : lines_) {
            if (start_ + static_cast<std::uint64_t>(l.at) == coming) {
                Push(l.text);
            }
        }
        return sdl_->PollEvents(e);
    }
    double FrameTime(engine::Engine& /*e*/) override {
        return engine::HeadlessPlatform::kFrameTime;
    }
    void EndFrame(engine::Engine& e) override { sdl_->EndFrame(e); }
    bool Screenshot(engine::Engine& e, const std::string& path, std::string* error) override {
        return sdl_->Screenshot(e, path, error);
    }
    ~MousePlatform() override { sdl_.reset(); }

private:
    void Push(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "down" || verb == "move") {
            float x = 0.0f;
            float y = 0.0f;
            in >> x >> y;
            x_ = static_cast<int>(x / 4.0f);
            y_ = static_cast<int>(y / 4.0f);
        }
        SDL_Event e{};
        if (verb == "move") {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = x_;
            e.motion.y = y_;
        } else {
            e.type = verb == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.x = x_;
            e.button.y = y_;
            e.button.button = SDL_BUTTON_LEFT;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    engine::Engine& engine_;
    std::unique_ptr<engine::Platform> sdl_;
    std::vector<Line> lines_;
    std::uint64_t start_ = 0;
    int x_ = 0;
    int y_ = 0;
};

// Counts physics steps, to find the frames that run none.
class StepCounter : public engine::Component {
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

class DropFeelTest : public GameTest {
protected:
    void LoadScene(const std::string& scene, Device device) {
        Load(scene);
        drop = Get<FoodDrop>(grubtide::Objects::kCapsule);
        limits = Get<grubtide::DropperLimits>(grubtide::Objects::kCapsule);
        ASSERT_NE(drop, nullptr);
        ASSERT_NE(limits, nullptr);
        counter = eng->CreateObject("Step Counter").AddComponent<StepCounter>();
        if (device == Device::Mouse) {
            mouse = std::make_unique<MousePlatform>(*eng);
            std::string error;
            ASSERT_TRUE(mouse->Start(*eng, &error)) << error;
        }
    }
    void TearDown() override {
        mouse.reset();  // before its engine
        GameTest::TearDown();
    }
    // One frame as a platform runs it; notes where a finger lifted.
    void PlatformFrame(engine::Platform& platform) {
        platform.PollEvents(*eng);
        eng->Frame(engine::HeadlessPlatform::kFrameTime);
        platform.EndFrame(*eng);
        for (const engine::Touch& t : eng->GetInput().Touches()) {
            if (t.phase == engine::TouchPhase::Ended) {
                liftedAt = t.position;
            }
        }
    }
    [[nodiscard]] float WorldX(float screenX) const {
        return engine::ScreenToWorld(*eng, {screenX, static_cast<float>(kAimY), 0.0f}).x;
    }
    // Screen x (a multiple of 4, so the mouse's quarter-size window hits it exactly) of a share
    // of the dropper's range.
    [[nodiscard]] float RangeX(float share) const {
        const grubtide::DropperLimits::Span span = limits->AllowedSpan();
        const float world = span.min + share * (span.max - span.min);
        return std::round(engine::WorldToScreen(*eng, {world, 1000.0f, 0.0f}).x / 4.0f) * 4.0f;
    }
    // Simulated foods in play (not the previews).
    [[nodiscard]] std::vector<engine::GameObject*> InPlay() const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            if (body != nullptr && body->Simulated() && !o->IsDestroying()) {
                out.push_back(o);
            }
        }
        return out;
    }
    // Empties the box, waits until a release would drop again and the held food shows, then
    // until the coming frame is `phase` frames after one that runs no physics step (at 60 fps
    // one frame in six runs none: 0 is that frame).
    void Ready(engine::Platform& platform, int phase) {
        for (engine::GameObject* o : InPlay()) {
            eng->Destroy(*o);
        }
        for (int i = 0; i < 200 && !drop->canDrop; ++i) {
            PlatformFrame(platform);
        }
        ASSERT_TRUE(drop->canDrop);
        PlatformFrame(platform);  // the held food's preview is there
        for (int i = 0; i < 7; ++i) {
            const int before = counter->steps;
            PlatformFrame(platform);
            if (counter->steps == before) {
                break;
            }
            ASSERT_LT(i, 6) << "a frame in six runs no step";
        }
        for (int i = 0; i < (5 + phase) % 6; ++i) {
            PlatformFrame(platform);
        }
    }
    // Plays the gesture's lines on the device and returns the distance between the dropped
    // food and where the finger lifted (the dropper's range holding it), in world units; NaN
    // when nothing dropped.
    float Play(Device device, const std::vector<Line>& lines) {
        const grubtide::DropperLimits::Span span = limits->AllowedSpan();  // for the held food
        const std::uint64_t start = eng->GetTime().FrameCount() + 1;
        std::unique_ptr<engine::Platform> headless;
        engine::Platform* platform = mouse.get();
        if (device == Device::Mouse) {
            mouse->Play(lines, start);
        } else {
            std::ostringstream script;
            for (const Line& l : lines) {
                script << start + static_cast<std::uint64_t>(l.at) << ' ' << l.text << '\n';
            }
            std::string error;
            auto parsed = engine::InputScript::Parse(script.str(), &error);
            EXPECT_TRUE(parsed) << error;
            headless = std::make_unique<engine::HeadlessPlatform>(std::move(*parsed));
            platform = headless.get();
        }
        int last = 0;
        for (const Line& l : lines) {
            last = std::max(last, l.at);
        }
        liftedAt = {NAN, NAN};
        const int before = drop->Drops();
        for (int i = 0; i <= last + 10; ++i) {
            PlatformFrame(*platform);
            if (drop->Drops() != before) {
                const auto foods = InPlay();
                EXPECT_EQ(foods.size(), 1u) << "one food dropped";
                if (foods.empty()) {
                    break;
                }
                const float expected = std::clamp(WorldX(liftedAt.x), span.min, span.max);
                return std::fabs(foods.front()->GetTransform().Position().x - expected);
            }
        }
        ADD_FAILURE() << "nothing dropped";
        return NAN;
    }
    static std::vector<Line> Lines(const PointerGesture& g, float from, float to) {
        auto at = [](const char* verb, float x) {
            std::ostringstream s;
            s << verb << ' ' << x << ' ' << kAimY;
            return s.str();
        };
        std::vector<Line> lines = {{0, at("down", from)}};
        for (int i = 1; i <= g.moveFrames; ++i) {
            lines.push_back({i, at("move", from + (to - from) * static_cast<float>(i) /
                                                      static_cast<float>(g.moveFrames))});
        }
        lines.push_back({g.moveFrames + g.upAfter, "up"});
        return lines;
    }
    static std::vector<Line> Lines(Device device, const ControlGesture& g) {
        const bool keys = device == Device::Keys;
        const std::string dir = g.push < 0 ? "left" : "right";
        std::vector<Line> lines;
        if (g.push != 0) {
            if (keys) {
                lines.push_back({0, "key " + dir + " down"});
                lines.push_back({g.holdFrames, "key " + dir + " up"});
            } else if (g.stick) {
                lines.push_back({0, "pad leftx " + std::to_string(g.push)});
                lines.push_back({g.holdFrames, "pad leftx 0"});
            } else {
                lines.push_back({0, "pad " + dir + " down"});
                lines.push_back({g.holdFrames, "pad " + dir + " up"});
            }
        }
        const int press = g.dropAfter < 0 ? g.holdFrames - 2 : g.holdFrames + g.dropAfter;
        lines.push_back({press, keys ? "key space down" : "pad a down"});
        lines.push_back({press + 1, keys ? "key space up" : "pad a up"});
        return lines;
    }

    FoodDrop* drop = nullptr;
    grubtide::DropperLimits* limits = nullptr;
    StepCounter* counter = nullptr;
    std::unique_ptr<MousePlatform> mouse;
    engine::Vec2 liftedAt;
};

// Each play scene on its own, one test body over the four devices and their tables.
class DropFeelSceneTest : public DropFeelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DropFeelSceneTest, TapsAndDragsLandUnderTheFingerByTouchMouseKeysAndPad) {
    const std::string scene = GetParam();
    std::map<std::string, float> worst;  // "device  taps|drags" -> the largest error
    for (const Device device : {Device::Touch, Device::Mouse, Device::Keys, Device::Pad}) {
        const char* names[] = {"touch", "mouse", "keys", "pad"};
        const std::string name = names[static_cast<int>(device)];
        SCOPED_TRACE("by " + name);
        TearDown();  // a fresh game for each device
        SetUp();
        LoadScene(scene, device);
        engine::HeadlessPlatform idle;
        engine::Platform& between = mouse ? static_cast<engine::Platform&>(*mouse) : idle;
        int index = 0;
        auto note = [&](const char* gesture, const char* kind, float error) {
            SCOPED_TRACE(gesture);
            EXPECT_LE(error, kLandingTolerance);
            float& w = worst[name + "  " + kind];
            w = std::max(w, std::isnan(error) ? 9999.0f : error);
        };
        if (device == Device::Touch || device == Device::Mouse) {
            for (const PointerGesture& g : kPointerGestures) {
                Ready(between, index++ % 6);
                const float error = Play(device, Lines(g, RangeX(g.from), RangeX(g.to)));
                note(g.name, g.moveFrames == 0 ? "taps" : "drags", error);
            }
        } else {
            for (const ControlGesture& g : kControlGestures) {
                Ready(between, index++ % 6);
                note(g.name, g.holdFrames <= 3 ? "taps" : "drags", Play(device, Lines(device, g)));
            }
        }
    }
    std::printf("landing error in \"%s\", world units (worst of each table)\n", scene.c_str());
    for (const auto& [key, error] : worst) {
        std::printf("  %-14s %6.1f\n", key.c_str(), error);
    }
}

// Regression: at its limit the dropper held the food touching the turning wall cap, which
// threw it some 120 units inward. Now whatever the dropper holds falls straight at both walls.
TEST_P(DropFeelSceneTest, ADropAtAWallFallsStraightWhateverTheDropperHolds) {
    const std::string scene = GetParam();
    const std::string suffix = scene == "TestScene" ? "" : scene == "TestScene 1" ? "p" : "b";
    std::vector<std::string> held;
    for (int tier = 1; tier <= 5; ++tier) {
        held.push_back("Food " + std::to_string(tier) + suffix);
    }
    held.push_back("Bomb");
    held.push_back(suffix.empty() ? "Special Item" : "Special Item " + suffix);
    LoadScene(scene, Device::Touch);
    engine::HeadlessPlatform idle;
    std::map<std::string, float> worst;  // "item  side" -> the largest drift from the release x
    for (const std::string& item : held) {
        for (const float fingerX : {0.0f, engine::kFieldWidth}) {
            const std::string side = fingerX == 0.0f ? "left" : "right";
            SCOPED_TRACE(item + " at the " + side + " wall");
            Ready(idle, 1);
            drop->foodList[0] = {eng->GetContent()->FindTemplate(item)};
            drop->DeleteNextFoods();
            Frames(2);  // the dropper holds it, within the span its width allows
            const grubtide::DropperLimits::Span span = limits->AllowedSpan();
            eng->GetInput().PointerDown(0, {fingerX, static_cast<float>(kAimY)});
            Frames(3);
            eng->GetInput().PointerUp(0);
            Frames(2);
            engine::GameObject* dropped = nullptr;
            for (const auto& o : eng->Objects()) {
                auto* body = o->GetComponent<engine::Rigidbody2D>();
                if (o->name == item + "(Clone)" && body != nullptr && body->Simulated()) {
                    dropped = o.get();
                }
            }
            ASSERT_NE(dropped, nullptr);
            const engine::Ref<engine::GameObject> ref = dropped;
            const float releaseX = dropped->GetTransform().Position().x;
            EXPECT_NEAR(releaseX, fingerX == 0.0f ? span.min : span.max, 0.01f) << "at the limit";
            const float r = dropped->GetComponent<engine::CircleCollider2D>()->Radius() *
                            dropped->GetTransform().LossyScale().x;
            float drift = 0.0f;
            float lastY = 0.0f;
            for (int i = 0; i < 180 && ref; ++i) {  // it lands, settles (or the bomb goes off)
                const engine::Vec3 at = ref->GetTransform().Position();
                drift = std::max(drift, std::fabs(at.x - releaseX));
                lastY = at.y;
                Frames(1);
            }
            EXPECT_LE(drift, kLandingTolerance);
            EXPECT_LT(lastY, kFloorTop + r + 20.0f)
                << "down on the floor (the bomb: went off there)";
            float& w = worst[item + "  " + side];
            w = std::max(w, drift);
            for (const auto& o : eng->Objects()) {
                if (o->name == item + "(Clone)" && !o->IsDestroying()) {
                    eng->Destroy(*o);
                }
            }
        }
    }
    std::printf("wall drops in \"%s\": largest drift from the release x, world units\n",
                scene.c_str());
    for (const auto& [key, drift] : worst) {
        std::printf("  %-22s %6.1f\n", key.c_str(), drift);
    }
}

// The lock after a drop shows on the held food: dimmed while a release would not drop, with a
// ring that fills over the 1.5 s cooling; bright again the moment a release would drop.
TEST_F(DropFeelTest, TheHeldFoodShowsWhenAReleaseWouldDrop) {
    struct Case {
        const char* name;
        std::function<void()> act;  // from a ready dropper
        int frames;                 // then run this many frames
        bool dimmed;
        float ring;  // the share of the ring shown; < 0: none
    };
    auto tap = [&] {
        eng->GetInput().PointerDown(0, {540.0f, static_cast<float>(kAimY)});
        Frames(1);
        eng->GetInput().PointerUp(0);
    };
    auto bombPress = [&] { Get<grubtide::Bomb_Controller>("BombManager")->OnSliderFull(); };
    auto pause = [&] { Get<grubtide::PauseMenu>("PauseBtn")->PauseGame(); };
    auto frozen = [&] { eng->GetTime().SetTimeScale(0.0); };
    const Case cases[] = {
        {"ready", [] {}, 1, false, -1.0f},
        {"just after a drop", tap, 3, true, 2.0f / 90.0f},
        {"half the cooling gone", tap, 46, true, 0.5f},
        {"cooling over", tap, 92, false, -1.0f},
        {"an ability press blocks for 0.1 s", bombPress, 2, true, -1.0f},
        {"... and is over", bombPress, 8, false, -1.0f},
        {"paused", pause, 2, true, -1.0f},
        {"frozen by the end panel", frozen, 2, true, -1.0f},
    };
    for (const bool reduceMotion : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reduceMotion ? ", reduced motion" : ""));
            TearDown();
            SetUp();
            LoadScene("TestScene", Device::Touch);
            eng->SetReduceMotion(reduceMotion);
            auto* look = Get<grubtide::DropReadyLook>(grubtide::Objects::kCapsule);
            auto* ring = Get<engine::LineRenderer>("Cooling Ring");
            ASSERT_NE(look, nullptr);
            ASSERT_NE(ring, nullptr);
            Frames(3);
            c.act();
            Frames(c.frames);
            engine::GameObject* held = drop->CurrentFirstFood();
            ASSERT_NE(held, nullptr);
            const engine::Color color = held->GetComponent<engine::SpriteRenderer>()->color;
            EXPECT_EQ(color.r < 0.9f, c.dimmed) << color.r;
            EXPECT_EQ(color.a, 1.0f) << "dimmed, never see-through";
            const float ringShare = reduceMotion ? -1.0f : c.ring;
            if (ringShare < 0.0f) {
                EXPECT_EQ(look->RingShown(), 0.0f);
                EXPECT_EQ(ring->PositionCount(), 0);
            } else {
                EXPECT_NEAR(look->RingShown(), ringShare, 1.5f / 90.0f);
                ASSERT_GE(ring->PositionCount(), 2);
                // Around the held food, clear of its rim, from the top clockwise.
                const engine::Vec3 top = ring->points.front();
                const float r = held->GetComponent<engine::CircleCollider2D>()->Radius();
                EXPECT_NEAR(top.x, 0.0f, 0.01f);
                EXPECT_GT(top.y, r);
                EXPECT_GT(ring->points[1].x, 0.0f) << "clockwise";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayScenes, DropFeelSceneTest, ::testing::ValuesIn(kPlayScenes),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
