#include "engine/web/BrowserPlatform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "base/WorkerQueue.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/FramePacer.h"
#include "engine/runner/StateDump.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

// The page's side, in engine/web/browser.js.
extern "C" {
int grubtide_browser_mount_durable(const char* folder);
void grubtide_browser_start();
int grubtide_browser_visibility_changes();
int grubtide_browser_hidden();
void grubtide_browser_first_frame();
void grubtide_browser_keyboard(int mode);
char* grubtide_browser_take_typed();
void grubtide_browser_run_ended(int exitCode);
int grubtide_browser_packs_pending(int waiting);
int grubtide_sound_open();
void grubtide_browser_vibrate(const int* pattern, int count);
void grubtide_sound_load(const char* path);
void grubtide_sound_play(const char* path, float volume);
void grubtide_sound_music(const char* path, float volume);
void grubtide_sound_music_volume(float volume);
void grubtide_sound_music_stop();
void grubtide_browser_log(int level, const char* head, int headSize, const char* tail,
                          int tailSize);
double grubtide_browser_safe_area(int edge);
}

namespace engine {

namespace {

// What the hidden text field of the page is set up for.
enum KeyboardMode { kKeyboardOff = 0, kKeyboardText = 1, kKeyboardPassword = 2 };

// Sound through the page's Web Audio (browser.js): decoded by the browser off the main thread
// and mixed on its audio thread. Clips are <assets>/sounds/<clip>.wav, decoded as the platform
// starts; music is <assets>/music/<clip>.ogg, else .wav. A missing file logs one warning.
class PageAudio final : public AudioBackend {
public:
    explicit PageAudio(const std::string& assetsDir)
        : sounds_(assetsDir + "/sounds"), music_(assetsDir + "/music") {}

    // False when the page has no Web Audio (the game then plays silent).
    bool Open() {
        if (grubtide_sound_open() == 0) {
            return false;
        }
        std::error_code ec;
        std::vector<std::string> clips;
        for (const auto& entry : std::filesystem::directory_iterator(sounds_, ec)) {
            if (entry.path().extension() == ".wav") {
                clips.push_back(entry.path().stem().string());
            }
        }
        std::sort(clips.begin(), clips.end());
        for (const std::string& clip : clips) {
            if (const std::string* path = Path(clip)) {
                grubtide_sound_load(path->c_str());
            }
        }
        return true;
    }

    void Play(const std::string& clip, float volume) override {
        if (const std::string* path = Path(clip)) {
            grubtide_sound_play(path->c_str(), volume);
        }
    }
    void PlayMusic(const std::string& clip, float volume) override {
        std::string path = music_ + "/" + clip + ".ogg";
        if (std::error_code ec; !std::filesystem::exists(path, ec)) {
            path = music_ + "/" + clip + ".wav";
        }
        if (std::error_code ec; !std::filesystem::exists(path, ec)) {
            if (grubtide_browser_packs_pending(0) != 0) {
                // On its way: the page starts it once it is there, unless it is stopped first.
                grubtide_sound_music((music_ + "/" + clip + ".ogg").c_str(), volume);
                return;
            }
            Log::Warning("Music \"" + clip + "\" is missing (" + path + ")");
            return;
        }
        grubtide_sound_music(path.c_str(), volume);
    }
    void SetMusicVolume(float volume) override { grubtide_sound_music_volume(volume); }
    void StopMusic() override { grubtide_sound_music_stop(); }

private:
    // The clip's file, or null when it is missing (said once). While the page still brings
    // files the clip may be on its way: the page plays it once it is there.
    const std::string* Path(const std::string& clip) {
        auto it = paths_.find(clip);
        if (it == paths_.end()) {
            std::string path = sounds_ + "/" + clip + ".wav";
            if (std::error_code ec; !std::filesystem::exists(path, ec)) {
                if (grubtide_browser_packs_pending(0) != 0) {
                    static std::string coming;
                    coming = path;
                    return &coming;
                }
                Log::Warning("Sound \"" + clip + "\" is missing (" + path + ")");
                path.clear();
            }
            it = paths_.emplace(clip, std::move(path)).first;
        }
        return it->second.empty() ? nullptr : &it->second;
    }

    std::string sounds_;
    std::string music_;
    std::map<std::string, std::string, std::less<>> paths_;  // "" for a missing clip
};

// Vibrations through navigator.vibrate, where the browser has it; none while the device asks
// for reduced motion (the page's prefers-reduced-motion), beside the game's own switch.
class PageHaptics final : public HapticsBackend {
public:
    void Vibrate(std::span<const int> pattern) override {
        grubtide_browser_vibrate(pattern.data(), static_cast<int>(pattern.size()));
    }
};

class BrowserPlatform final : public Platform {
public:
    BrowserPlatform(std::unique_ptr<Platform> sdl, const std::string& assetsDir, bool gameInput)
        : audio_(assetsDir), sdl_(std::move(sdl)), gameInput_(gameInput) {}

    ~BrowserPlatform() override {
        if (engine_ != nullptr) {
            engine_->GetHaptics().SetBackend(nullptr);
        }
    }
    BrowserPlatform(const BrowserPlatform&) = delete;
    BrowserPlatform& operator=(const BrowserPlatform&) = delete;

    bool Start(Engine& engine, std::string* error) override {
        if (!sdl_->Start(engine, error)) {
            return false;
        }
        // Started again after Detach (a viewer's next replay): the page is set up already.
        if (!started_) {
            started_ = true;
            // A viewer plays no sound: at two or four times the speed it would only clatter.
            soundOn_ = gameInput_ && audio_.Open();
            if (gameInput_ && !soundOn_) {
                Log::Info("Sound is off: this browser has no Web Audio");
            }
            grubtide_browser_start();
            visibilityChanges_ = grubtide_browser_visibility_changes();
        }
        engine_ = &engine;
        // Nor does a viewer vibrate: the replayed merges are not the watcher's.
        engine.GetHaptics().SetBackend(gameInput_ ? &haptics_ : nullptr);
        if (soundOn_) {
            engine.GetAudio().SetBackend(&audio_);
        }
        // The page brings the play scenes' pictures and sounds after the game has started
        // (engine/web/page): a load waits for them.
        engine.SetSceneLoadGate([] { return grubtide_browser_packs_pending(1) == 0; });
        return true;
    }

    void Detach(Engine& engine) override {
        sdl_->Detach(engine);
        engine.GetAudio().SetBackend(nullptr);
        engine.GetHaptics().SetBackend(nullptr);
        engine_ = nullptr;
    }

    bool PollEvents(Engine& engine) override {
        if (!gameInput_) {
            return sdl_->PollEvents(engine);
        }
        TakeTyped(engine);
        const bool open = sdl_->PollEvents(engine);
        // SDL reports a hidden tab as a hidden window, which makes the player away; this holds
        // whatever order the page's handlers ran in.
        if (grubtide_browser_hidden() != 0 && !engine.Away()) {
            engine.SetAway(true);
        }
        UpdateKeyboard(engine);
        return open;
    }

    double FrameTime(Engine& engine) override {
        const double real = sdl_->FrameTime(engine);
        // The tab was hidden since the last frame: the game held, so this frame is an ordinary
        // one, not the time it was away.
        if (const int changes = grubtide_browser_visibility_changes();
            changes != visibilityChanges_) {
            visibilityChanges_ = changes;
            const int fps = engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : 60;
            return 1.0 / fps;
        }
        return real;
    }

    void EndFrame(Engine& engine) override {
        sdl_->EndFrame(engine);
        if (!drawn_) {
            drawn_ = true;
            grubtide_browser_first_frame();
        }
        // The services' tasks: their requests wait for the network here, after the frame is
        // on screen, and their completions reach the game through the next frame's dispatch.
        base::RunPendingWork();
    }

    bool Screenshot(Engine& engine, const std::string& path, std::string* error) override {
        return sdl_->Screenshot(engine, path, error);
    }

private:
    void UpdateKeyboard(Engine& engine) {
        const InputField* field = engine.GetUi().Focused();
        const int mode = field == nullptr  ? kKeyboardOff
                         : field->password ? kKeyboardPassword
                                           : kKeyboardText;
        if (mode != keyboard_) {
            keyboard_ = mode;
            grubtide_browser_keyboard(mode);
        }
    }

    // Text typed into the page's hidden field since the last frame; '\b' stands for a
    // Backspace, which phone keyboards report only as an edit of that field.
    void TakeTyped(Engine& engine) {
        char* typed = grubtide_browser_take_typed();
        std::string text;
        for (const char* c = typed; *c != '\0'; ++c) {
            if (*c == '\b') {
                if (!text.empty()) {
                    engine.GetUi().QueueText(std::move(text));
                    text.clear();
                }
                engine.GetUi().QueueKey(UiKey::Backspace);
            } else {
                text.push_back(*c);
            }
        }
        if (!text.empty()) {
            engine.GetUi().QueueText(std::move(text));
        }
        std::free(typed);
    }

    PageAudio audio_;  // outlives sdl_, whose end takes the backend out of the engine
    PageHaptics haptics_;
    Engine* engine_ = nullptr;
    std::unique_ptr<Platform> sdl_;
    bool gameInput_ = true;
    bool started_ = false;
    bool soundOn_ = false;
    int visibilityChanges_ = 0;
    int keyboard_ = kKeyboardOff;
    bool drawn_ = false;
};

// Each line to the page in one call; it writes them to the console after the frame.
void ToPage(LogLevel level, std::string_view head, std::string_view tail) {
    grubtide_browser_log(static_cast<int>(level), head.data(), static_cast<int>(head.size()),
                         tail.data(), static_cast<int>(tail.size()));
}

// The run in the page, while it runs (for grubtide_browser_state).
RunSession* gSession = nullptr;
// Which of the display's refreshes run a frame: the game's target rate on a screen of any rate.
FramePacer gPacer;
// The field's place on the page (CSS pixels: SDL's window points are the canvas's CSS pixels),
// from the last layout.
Letterbox gField;

void RunFrame(RunSession* session) {
    if (session->Frame()) {
        return;
    }
    emscripten_cancel_main_loop();
    const RunResult result = session->Finish();
    delete session;
    gSession = nullptr;
    if (!result.message.empty()) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
    }
    grubtide_browser_run_ended(result.exitCode);
}

void BrowserFrame(void* arg) {
    // A hidden tab runs no frames (browsers mostly stop animation frames there anyway); the one
    // frame that lets the game pause and save runs from the page as the tab hides.
    if (grubtide_browser_hidden() != 0) {
        gPacer.Reset();
        return;
    }
    auto* session = static_cast<RunSession*>(arg);
    if (!gPacer.Due(emscripten_get_now(), session->GetEngine().TargetFrameRate())) {
        return;
    }
    RunFrame(session);
}

}  // namespace

std::unique_ptr<Platform> CreateBrowserPlatform(WindowOptions options, const std::string& prefDir) {
    // Through stderr a line reaches the page a character at a time, and the console takes it
    // inside the frame: a few percent of a busy frame.
    Log::SetSink(ToPage);
    if (!prefDir.empty() && grubtide_browser_mount_durable(prefDir.c_str()) == 0) {
        Log::Warning(
            "The browser keeps no storage for this page: high scores and settings last "
            "until it is closed");
    }
    const std::string assets = options.assetsDir.empty() ? "/assets" : options.assetsDir;
    options.pace = false;
    // The page plays the sound itself (PageAudio): SDL's would mix and decode music on the main
    // thread, in the middle of the frames.
    options.sound = false;
    // Binding a frame image as the render target costs a framebuffer check, which makes WebGL
    // wait for the GPU (most of a frame's time in a profile); the page has nothing to capture.
    options.frameImage = false;
    options.safeArea = [] {
        const auto inset = [](int edge) {
            return static_cast<float>(grubtide_browser_safe_area(edge));
        };
        return Insets{inset(3), inset(0), inset(1), inset(2)};
    };
    options.onLayout = [](const Letterbox& field) { gField = field; };
    const bool gameInput = options.gameInput;
    return std::make_unique<BrowserPlatform>(CreateSdlPlatform(options), assets, gameInput);
}

RunResult RunInBrowser(std::unique_ptr<RunSession> session) {
    // The page's animation frames call BrowserFrame as the display refreshes (0), whatever the
    // game's vsync and frame-rate settings say; the pacer holds the target rate. The session
    // lives until the run ends in BrowserFrame.
    gSession = session.release();
    emscripten_set_main_loop_arg(BrowserFrame, gSession, 0, 0);
    return {};
}

}  // namespace engine

// The text of the label on the named active object ("" when it has none), for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* grubtide_browser_label(const char* objectName) {
    static std::string text;
    text.clear();
    if (engine::gSession != nullptr) {
        if (const engine::GameObject* o = engine::gSession->GetEngine().Find(objectName)) {
            if (const auto* label = o->GetComponent<engine::Text>()) {
                text = label->text;
            }
        }
    }
    return text.c_str();
}

// The state dump of the running game (the --dump format), for the page's own tests and tools:
// the scene, every object's name and place, what components expose. Null when no run is on.
// The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* grubtide_browser_state() {
    static std::string text;
    if (engine::gSession == nullptr) {
        return nullptr;
    }
    text = engine::StateDumpText(engine::gSession->GetEngine());
    return text.c_str();
}

// One frame now, while the tab hides: browsers run no animation frames in a hidden tab and may
// close it without another word, so the game's away hooks (pause, save the run) run here.
extern "C" EMSCRIPTEN_KEEPALIVE void grubtide_browser_frame_now() {
    if (engine::gSession != nullptr) {
        engine::RunFrame(engine::gSession);
    }
}

// Where the play field is on the page, for the page's tests: {"left", "top", "width", "height"}
// in CSS pixels. The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* grubtide_browser_field() {
    static std::string text;
    const engine::Letterbox& f = engine::gField;
    text = "{\"left\":" + std::to_string(f.x) + ",\"top\":" + std::to_string(f.y) +
           ",\"width\":" + std::to_string(f.width) + ",\"height\":" + std::to_string(f.height) +
           "}";
    return text.c_str();
}
