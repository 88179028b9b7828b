#include "engine/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdl/Letterbox.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

std::string FindAssetsDir() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (char* base = SDL_GetBasePath()) {
        const fs::path b(base);
        SDL_free(base);
        candidates = {b / "assets", b / ".." / "assets", b / ".." / ".." / "assets"};
    }
    candidates.emplace_back("assets");
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c / "sprites", ec)) {
            return fs::weakly_canonical(c, ec).string();
        }
    }
    Log::Warning("No assets folder found next to the program; pictures show as placeholders");
    return "assets";
}

// Without a GPU, SDL's own software renderer drawing into plain window images beats OpenGL on
// Mesa's software rasteriser: under Xvfb on two cores 93 against 68 frames a second of the play
// scene, with half the start time and a third of the memory, since no GL library is loaded
// (bench/window). A Linux machine with no GPU render node has no GPU for us.
bool NoGpuRenderNode() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) {
            return false;
        }
    }
    return true;
#else
    return false;
#endif
}

// Whether the renderer is OpenGL drawn by a software rasteriser (Mesa's llvmpipe, softpipe).
bool OnSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::string_view(info.name).rfind("opengl", 0) != 0 ||
        SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto* get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view gl(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (gl.find(soft) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The sound device opens as the second frame begins, or earlier when a one-shot sound plays:
// the first picture does not wait for it, and a run of one frame never opens it (closing SDL's
// dummy device alone takes 60 ms). Music asked for before then starts when the device opens.
// Without a device nothing plays and nothing fails.
class DeferredAudio final : public AudioBackend {
public:
    explicit DeferredAudio(std::string soundsDir) : dir_(std::move(soundsDir)) {}

    void Open() {
        if (tried_) {
            return;
        }
        tried_ = true;
        std::string why;
#if defined(__EMSCRIPTEN__)
        // The browser plays sound through the page (WindowOptions::sound is off there), and its
        // download carries no SDL_mixer.
        why = "the browser build has no SDL sound";
#else
        audio_ = SdlAudio::Open(dir_, &why);
#endif
        if (audio_ == nullptr) {
            Log::Info("Sound is off: " + why);
        } else if (!music_.empty()) {
            audio_->PlayMusic(music_, musicVolume_);
        }
    }
    void Play(const std::string& clip, float volume) override {
        Open();
        if (audio_ != nullptr) {
            audio_->Play(clip, volume);
        }
    }
    void PlayMusic(const std::string& clip, float volume) override {
        music_ = clip;
        musicVolume_ = volume;
        if (audio_ != nullptr) {
            audio_->PlayMusic(clip, volume);
        }
    }
    void SetMusicVolume(float volume) override {
        musicVolume_ = volume;
        if (audio_ != nullptr) {
            audio_->SetMusicVolume(volume);
        }
    }
    void StopMusic() override {
        music_.clear();
        if (audio_ != nullptr) {
            audio_->StopMusic();
        }
    }

private:
    std::string dir_;
    bool tried_ = false;
    std::unique_ptr<AudioBackend> audio_;  // an SdlAudio once open
    std::string music_;                    // what plays, or should once the device opens
    float musicVolume_ = 1.0f;
};

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(WindowOptions options) : options_(std::move(options)) {}
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    bool Start(Engine& engine, std::string* error) override;
    bool PollEvents(Engine& engine) override;
    double FrameTime(Engine& engine) override;
    void EndFrame(Engine& engine) override;
    bool Screenshot(Engine& engine, const std::string& path, std::string* error) override;
    void Detach(Engine& engine) override;

private:
    void Bind(Engine& engine);
    // A window that only shows (WindowOptions::gameInput off): what it does with an event.
    void ViewEvent(const SDL_Event& e);
    bool OpenWindow(std::string* why);
    bool OpenSurface(std::string* why);
    void UpdateLayout();
    void UpdateTextInput(Engine& engine);
    void Pace(Engine& engine);
    void KeyDown(Engine& engine, const SDL_KeyboardEvent& key);
    void OpenPad(int deviceIndex);
    void ClosePad(Engine& engine, SDL_JoystickID id);
    void PadButtonEvent(Engine& engine, SDL_JoystickID id, Uint8 button, bool down);
    void UpdateAway(Engine& engine);
    [[nodiscard]] Vec2 WindowToField(float x, float y) const { return windowBox_.ToField({x, y}); }
    [[nodiscard]] Vec2 TouchToField(float nx, float ny) const;
    int AllocFinger(SDL_FingerID id);
    int FindFinger(SDL_FingerID id) const;
    void ReleaseFinger(SDL_FingerID id);

    WindowOptions options_;
    Engine* engine_ = nullptr;
    bool eventsInit_ = false;
    bool videoInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the software path's frame, when there is no window
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<DeferredAudio> audio_;
    Letterbox windowBox_;
    Letterbox pixelBox_;
    SDL_Rect frame_{0, 0, 1, 1};  // where the frame image goes in the drawable, in pixels
    std::vector<std::pair<SDL_FingerID, int>> fingers_;
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;
        std::uint32_t held = 0;  // PadButton bits this pad holds
    };
    std::vector<Pad> pads_;
    std::array<int, kPadButtonCount> padHolds_{};  // pads holding each button
    bool padsInit_ = false;
    bool focusLost_ = false;
    bool minimised_ = false;
    bool mouseDown_ = false;
    bool textInput_ = false;
    bool vsync_ = false;
    Uint64 lastCounter_ = 0;
    Uint64 deadline_ = 0;
    bool shownFrame_ = false;  // a frame has been presented: the sound device may open
};

SdlPlatform::~SdlPlatform() {
    if (engine_ != nullptr) {
        engine_->SetRenderBackend(nullptr);
        engine_->GetAudio().SetBackend(nullptr);
    }
    audio_.reset();
    renderer_.reset();
    for (Pad& pad : pads_) {
        SDL_GameControllerClose(pad.controller);
    }
    if (padsInit_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (sdl_ != nullptr) {
        SDL_DestroyRenderer(sdl_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (eventsInit_) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

bool SdlPlatform::OpenWindow(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no video: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options_.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    int width = std::max(1, options_.width);
    int height = std::max(1, options_.height);
    // A window as tall as the field's 960 points does not fit a laptop's 800-pixel screen:
    // open it as large as the display's usable area allows, keeping the portrait shape.
    // Offscreen frames keep their size, so pictures stay comparable.
    SDL_Rect usable{};
    if (!options_.offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0) {
        const Vec2 fit =
            WindowSizeFor({static_cast<float>(width), static_cast<float>(height)},
                          {static_cast<float>(usable.w), static_cast<float>(usable.h)});
        width = static_cast<int>(fit.x);
        height = static_cast<int>(fit.y);
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        *why = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 135, 240);
    const Uint32 vsync = (options_.vsync && !options_.offscreen) ? SDL_RENDERER_PRESENTVSYNC : 0;
    // The user's SDL_RENDER_DRIVER wins; otherwise, in a real window, no GPU means software.
    const bool ours = !options_.offscreen && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr;
    auto software = [&] {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // plain window images, no GL
        return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    };
    if (ours && NoGpuRenderNode()) {
        sdl_ = software();
    }
    if (sdl_ == nullptr) {
        sdl_ = SDL_CreateRenderer(window_, -1,
                                  SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
        if (sdl_ != nullptr && ours && OnSoftwareGl(sdl_)) {
            SDL_DestroyRenderer(sdl_);
            sdl_ = software();
        }
    }
    if (sdl_ == nullptr) {
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (sdl_ == nullptr) {
        *why = std::string("no renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl_, &info) != 0 || (info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) {
        *why = "the renderer cannot draw into textures";
        SDL_DestroyRenderer(sdl_);
        sdl_ = nullptr;
        return false;
    }
    vsync_ = vsync != 0;
    Log::Info(std::string("Drawing with SDL's ") + info.name + " renderer on the " +
              SDL_GetCurrentVideoDriver() + " video driver");
    return true;
}

bool SdlPlatform::OpenSurface(std::string* why) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(1, options_.width), std::max(1, options_.height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_ == nullptr) {
        *why = std::string("no frame surface: ") + SDL_GetError();
        return false;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdl_ == nullptr) {
        *why = std::string("no software renderer: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlPlatform::Start(Engine& engine, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (engine_ != nullptr) {
        return fail("the platform is already started");
    }
    if (renderer_ != nullptr) {
        Bind(engine);  // started before and detached: the same window serves this engine
        return true;
    }
    // Touches and the mouse stay apart: no mouse events made from touches and no touches made
    // from the mouse, so a tap is never seen twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Hints live for the whole process: set or clear the driver each time.
    if (options_.offscreen && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return fail(std::string("SDL could not start: ") + SDL_GetError());
    }
    eventsInit_ = true;
    // Gamepads come and go while the game runs: SDL reports the ones present at start as added
    // too. A machine without joystick support plays on without them. Their events come also
    // when the window has no keyboard focus (a window manager may never give it): while the
    // player is away the engine holds anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        padsInit_ = true;
    } else {
        Log::Info(std::string("Gamepads are off: ") + SDL_GetError());
    }

    std::string why;
    if (!OpenWindow(&why)) {
        if (!options_.offscreen) {
            return fail("SDL could not open a window (" + why +
                        "); run with --headless or under a display");
        }
        if (sdl_ != nullptr) {
            SDL_DestroyRenderer(sdl_);
            sdl_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        Log::Info("Drawing offscreen with SDL's software renderer (" + why + ")");
        std::string surfaceWhy;
        if (!OpenSurface(&surfaceWhy)) {
            return fail("SDL could not draw offscreen: " + surfaceWhy);
        }
    }
    if (window_ != nullptr) {
        SDL_StopTextInput();  // desktops start with text input on; only a focused field wants it
    }

    const std::string assets = options_.assetsDir.empty() ? FindAssetsDir() : options_.assetsDir;
    renderer_ = std::make_unique<Renderer>(sdl_, assets);
    renderer_->DrawToWindow(!options_.frameImage && window_ != nullptr);
    UpdateLayout();
    // Offscreen runs make pictures, not sound: they keep the null audio backend.
    if (!options_.offscreen && options_.sound) {
        audio_ =
            std::make_unique<DeferredAudio>((std::filesystem::path(assets) / "sounds").string());
    } else if (options_.offscreen) {
        Log::Info("Sound is off: offscreen");
    }
    Bind(engine);
    return true;
}

void SdlPlatform::Bind(Engine& engine) {
    engine_ = &engine;
    engine.SetRenderBackend(renderer_.get());
    engine.SetVSync(vsync_);
    if (audio_ != nullptr) {
        engine.GetAudio().SetBackend(audio_.get());
    }
    lastCounter_ = 0;
    deadline_ = 0;
}

void SdlPlatform::Detach(Engine& engine) {
    if (engine_ != &engine) {
        return;
    }
    engine.SetRenderBackend(nullptr);
    engine.GetAudio().SetBackend(nullptr);
    engine_ = nullptr;
}

void SdlPlatform::UpdateLayout() {
    int ww = options_.width;
    int wh = options_.height;
    int dw = ww;
    int dh = wh;
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &ww, &wh);
        if (SDL_GetRendererOutputSize(sdl_, &dw, &dh) != 0) {
            dw = ww;
            dh = wh;
        }
    } else if (surface_ != nullptr) {
        ww = dw = surface_->w;
        wh = dh = surface_->h;
    }
    const Insets safe = options_.safeArea ? options_.safeArea() : Insets{};
    windowBox_ = Letterbox::Fit(static_cast<float>(ww), static_cast<float>(wh), safe);
    // The same insets in drawable pixels (a high-DPI window has more pixels than points).
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    pixelBox_ = Letterbox::Fit(static_cast<float>(dw), static_cast<float>(dh),
                               {safe.left * sx, safe.top * sy, safe.right * sx, safe.bottom * sy});
    // Whole pixels: the frame's edges are rounded, and the field's within them, so a frame that
    // reaches the window's edge meets it exactly.
    const auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    const Letterbox& b = pixelBox_;
    const int fx0 = px(b.x);
    const int fy0 = px(b.y);
    const int fx1 = px(b.x + b.width);
    const int fy1 = px(b.y + b.height);
    frame_ = {px(b.x - b.margin.left), px(b.y - b.margin.top), 0, 0};
    const int frameX1 = px(b.x + b.width + b.margin.right);
    const int frameY1 = px(b.y + b.height + b.margin.bottom);
    frame_.w = frameX1 - frame_.x;
    frame_.h = frameY1 - frame_.y;
    renderer_->SetFieldSize(std::max(1, fx1 - fx0), std::max(1, fy1 - fy0));
    renderer_->SetMargins(fx0 - frame_.x, fy0 - frame_.y, frameX1 - fx1, frameY1 - fy1);
    renderer_->SetFieldOrigin(frame_.x, frame_.y);
    if (options_.onLayout) {
        options_.onLayout(windowBox_);
    }
}

Vec2 SdlPlatform::TouchToField(float nx, float ny) const {
    int ww = options_.width;
    int wh = options_.height;
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &ww, &wh);
    }
    return WindowToField(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
}

int SdlPlatform::AllocFinger(SDL_FingerID id) {
    if (const int known = FindFinger(id); known >= 0) {
        return known;
    }
    // The smallest id not held by another finger (or by the mouse, which is always 0).
    for (int candidate = 0;; ++candidate) {
        const bool taken = (candidate == 0 && mouseDown_) ||
                           std::any_of(fingers_.begin(), fingers_.end(),
                                       [&](const auto& f) { return f.second == candidate; });
        if (!taken) {
            fingers_.emplace_back(id, candidate);
            return candidate;
        }
    }
}

int SdlPlatform::FindFinger(SDL_FingerID id) const {
    for (const auto& [sdlId, ours] : fingers_) {
        if (sdlId == id) {
            return ours;
        }
    }
    return -1;
}

void SdlPlatform::ReleaseFinger(SDL_FingerID id) {
    std::erase_if(fingers_, [&](const auto& f) { return f.first == id; });
}

void SdlPlatform::UpdateTextInput(Engine& engine) {
    const bool want = engine.GetUi().Focused() != nullptr;
    if (want == textInput_ || window_ == nullptr) {
        return;
    }
    textInput_ = want;
    if (want) {
        SDL_StartTextInput();  // on a phone this brings up the on-screen keyboard
    } else {
        SDL_StopTextInput();
    }
}

std::optional<Key> EngineKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_a:
            return Key::A;
        case SDLK_d:
            return Key::D;
        case SDLK_w:
            return Key::W;
        case SDLK_s:
            return Key::S;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Key::Shift;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back key
            return Key::Escape;
        case SDLK_p:
            return Key::P;
        case SDLK_1:
        case SDLK_KP_1:
            return Key::Num1;
        case SDLK_2:
        case SDLK_KP_2:
            return Key::Num2;
        case SDLK_3:
        case SDLK_KP_3:
            return Key::Num3;
        default:
            return std::nullopt;
    }
}

std::optional<PadButton> EnginePadButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

void SdlPlatform::OpenPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        Log::Warning(std::string("A gamepad could not be opened: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    for (const Pad& pad : pads_) {
        if (pad.id == id) {
            SDL_GameControllerClose(controller);  // already open: SDL closes by count
            return;
        }
    }
    pads_.push_back({id, controller, 0});
    const char* name = SDL_GameControllerName(controller);
    Log::Info(std::string("Gamepad connected: ") + (name != nullptr ? name : "unnamed"));
}

void SdlPlatform::ClosePad(Engine& engine, SDL_JoystickID id) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->id != id) {
            continue;
        }
        // What the pad held ends with it: nothing stays pressed by a pad that is gone.
        for (std::size_t b = 0; b < kPadButtonCount; ++b) {
            if ((it->held & (1u << b)) != 0) {
                if (--padHolds_[b] == 0) {
                    engine.GetInput().PadButtonUp(static_cast<PadButton>(b));
                }
            }
        }
        engine.GetInput().SetPadAxis(PadAxis::LeftX, 0.0f);
        engine.GetInput().SetPadAxis(PadAxis::LeftY, 0.0f);
        SDL_GameControllerClose(it->controller);
        pads_.erase(it);
        Log::Info("Gamepad disconnected");
        return;
    }
}

void SdlPlatform::PadButtonEvent(Engine& engine, SDL_JoystickID id, Uint8 sdlButton, bool down) {
    const auto button = EnginePadButton(sdlButton);
    if (!button) {
        return;
    }
    const auto b = static_cast<std::size_t>(*button);
    for (Pad& pad : pads_) {
        if (pad.id != id) {
            continue;
        }
        const bool was = (pad.held & (1u << b)) != 0;
        if (down == was) {
            return;
        }
        pad.held ^= 1u << b;
        if (down && padHolds_[b]++ == 0) {
            engine.GetInput().PadButtonDown(*button);
        } else if (!down && --padHolds_[b] == 0) {
            engine.GetInput().PadButtonUp(*button);
        }
        return;
    }
}

void SdlPlatform::UpdateAway(Engine& engine) {
    const bool away = focusLost_ || minimised_;
    if (away && !engine.Away()) {
        engine.GetInput().ReleaseKeysAndPad();  // no key stays held while the player is gone
    }
    engine.SetAway(away);
}

void SdlPlatform::KeyDown(Engine& engine, const SDL_KeyboardEvent& key) {
    UiSystem& ui = engine.GetUi();
    const bool command = (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    if (const auto k = EngineKey(key.keysym.sym)) {
        engine.GetInput().KeyDown(*k, key.repeat != 0);
    }
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            if (key.repeat == 0) {
                engine.GetInput().PressBack();
            }
            break;
        case SDLK_BACKSPACE:
            ui.QueueKey(UiKey::Backspace);
            break;
        case SDLK_DELETE:
            ui.QueueKey(UiKey::Delete);
            break;
        case SDLK_LEFT:
            ui.QueueKey(UiKey::Left);
            break;
        case SDLK_RIGHT:
            ui.QueueKey(UiKey::Right);
            break;
        case SDLK_HOME:
            ui.QueueKey(UiKey::Home);
            break;
        case SDLK_END:
            ui.QueueKey(UiKey::End);
            break;
        case SDLK_v:
            if (command && SDL_HasClipboardText()) {
                if (char* clip = SDL_GetClipboardText()) {
                    ui.QueueText(clip);
                    SDL_free(clip);
                }
            }
            break;
        default:
            break;
    }
}

void SdlPlatform::ViewEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        UpdateLayout();
    } else if (e.type == SDL_RENDER_DEVICE_RESET) {
        renderer_->DeviceReset();
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && options_.onKey) {
        if (const auto k = EngineKey(e.key.keysym.sym)) {
            options_.onKey(*k);
        }
    }
}

bool SdlPlatform::PollEvents(Engine& engine) {
    if (engine_ == nullptr) {
        return false;
    }
    if (shownFrame_ && audio_ != nullptr) {
        audio_->Open();
    }
    bool open = true;
    SDL_Event e;
    if (!options_.gameInput) {
        while (SDL_PollEvent(&e) != 0) {
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;
            }
            ViewEvent(e);
        }
        return open;
    }
    UpdateTextInput(engine);
    Input& input = engine.GetInput();
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        open = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateLayout();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focusLost_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focusLost_ = false;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimised_ = false;
                        break;
                    default:
                        break;
                }
                UpdateAway(engine);
                break;
            case SDL_APP_WILLENTERBACKGROUND:  // a phone: another app, or the screen locked
                minimised_ = true;
                UpdateAway(engine);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                minimised_ = false;
                UpdateAway(engine);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenPad(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                ClosePad(engine, e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                PadButtonEvent(engine, e.cbutton.which, e.cbutton.button,
                               e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                    e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    input.SetPadAxis(
                        e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? PadAxis::LeftX : PadAxis::LeftY,
                        static_cast<float>(e.caxis.value) / 32767.0f);
                }
                break;
            case SDL_KEYUP:
                if (const auto k = EngineKey(e.key.keysym.sym)) {
                    input.KeyUp(*k);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    input.PointerDown(0, WindowToField(static_cast<float>(e.button.x),
                                                       static_cast<float>(e.button.y)));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    input.PointerMove(0, WindowToField(static_cast<float>(e.button.x),
                                                       static_cast<float>(e.button.y)));
                    input.PointerUp(0);
                    mouseDown_ = false;
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    input.PointerMove(0, WindowToField(static_cast<float>(e.motion.x),
                                                       static_cast<float>(e.motion.y)));
                }
                break;
            case SDL_FINGERDOWN:
                input.PointerDown(AllocFinger(e.tfinger.fingerId),
                                  TouchToField(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (const int id = FindFinger(e.tfinger.fingerId); id >= 0) {
                    input.PointerMove(id, TouchToField(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERUP:
                if (const int id = FindFinger(e.tfinger.fingerId); id >= 0) {
                    input.PointerMove(id, TouchToField(e.tfinger.x, e.tfinger.y));
                    input.PointerUp(id);
                    ReleaseFinger(e.tfinger.fingerId);
                }
                break;
            case SDL_RENDER_DEVICE_RESET:
                renderer_->DeviceReset();
                break;
            case SDL_KEYDOWN:
                KeyDown(engine, e.key);
                break;
            case SDL_TEXTINPUT:
                engine.GetUi().QueueText(e.text.text);
                break;
            default:
                break;
        }
    }
    return open;
}

double SdlPlatform::FrameTime(Engine& engine) {
    const int fps = engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : 60;
    if (options_.offscreen) {
        return 1.0 / fps;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = lastCounter_ == 0 ? 1.0 / fps
                                        : static_cast<double>(now - lastCounter_) /
                                              static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    // Whole microseconds, so a recorded run keeps each frame's time as a short integer and its
    // replay gets the very same double back (us / 1e6).
    return std::round(dt * 1e6) / 1e6;
}

void SdlPlatform::Pace(Engine& engine) {
    const int fps = engine.TargetFrameRate();
    if (fps <= 0 || options_.offscreen || !options_.pace) {
        return;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / static_cast<Uint64>(fps);
    Uint64 now = SDL_GetPerformanceCounter();
    // The next frame is due a period after this one began (FrameTime's reading), so a slow first
    // frame (pictures loading) is not followed by a whole period of waiting.
    const Uint64 start = lastCounter_ != 0 && lastCounter_ <= now ? lastCounter_ : now;
    if (deadline_ == 0 || start > deadline_ + period) {
        deadline_ = start + period;  // first frame, or fell behind: no burst of catch-up frames
    } else {
        deadline_ += period;
    }
    // Sleep most of the wait, then yield in short steps for the last couple of milliseconds.
    while (now < deadline_) {
        const Uint64 ms = (deadline_ - now) * 1000 / freq;
        SDL_Delay(ms > 2 ? static_cast<Uint32>(ms - 1) : 0);
        now = SDL_GetPerformanceCounter();
    }
}

void SdlPlatform::EndFrame(Engine& engine) {
    if (engine_ == nullptr) {
        return;
    }
    if (window_ != nullptr) {
        if (engine.VSync() != vsync_ && !options_.offscreen && options_.pace) {
            if (SDL_RenderSetVSync(sdl_, engine.VSync() ? 1 : 0) == 0) {
                vsync_ = engine.VSync();
            }
        }
        // Drawn straight into the window, the frame is in place already.
        if (!renderer_->DrawsToWindow()) {
            SDL_SetRenderTarget(sdl_, nullptr);
            SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
            SDL_RenderClear(sdl_);
            if (SDL_Texture* field = renderer_->FieldTexture()) {
                SDL_RenderCopy(sdl_, field, nullptr, &frame_);
            }
        }
        SDL_RenderPresent(sdl_);
    }
    shownFrame_ = true;
    if (engine.Away() && options_.gameInput && window_ != nullptr && !options_.offscreen) {
        // Nobody is looking: wait for the player (or a tenth of a second) instead of drawing
        // sixty frames a second. The event stays queued for the next PollEvents.
        (void)SDL_WaitEventTimeout(nullptr, 100);
    }
    Pace(engine);
}

bool SdlPlatform::Screenshot(Engine& /*engine*/, const std::string& path, std::string* error) {
    if (renderer_ == nullptr) {
        if (error != nullptr) {
            *error = "the platform is not started";
        }
        return false;
    }
    return renderer_->SavePng(path, error);
}

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform(const WindowOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

}  // namespace engine
