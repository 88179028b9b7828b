#include "engine/web/BrowserPlatform.h"

#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "base/WorkerQueue.h"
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
}

namespace engine {

namespace {

// What the hidden text field of the page is set up for.
enum KeyboardMode { kKeyboardOff = 0, kKeyboardText = 1, kKeyboardPassword = 2 };

class BrowserPlatform final : public Platform {
public:
    explicit BrowserPlatform(std::unique_ptr<Platform> sdl) : sdl_(std::move(sdl)) {}

    bool Start(Engine& engine, std::string* error) override {
        if (!sdl_->Start(engine, error)) {
            return false;
        }
        grubtide_browser_start();
        visibilityChanges_ = grubtide_browser_visibility_changes();
        return true;
    }

    bool PollEvents(Engine& engine) override {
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

    std::unique_ptr<Platform> sdl_;
    int visibilityChanges_ = 0;
    int keyboard_ = kKeyboardOff;
    bool drawn_ = false;
};

// The data file holds each picture once (tools/web/make_data.py); copies.txt names the copies,
// which become links to their originals, so the renderer finds every name it asks for.
void LinkPictureCopies(const std::string& assetsDir) {
    const std::string folder = assetsDir + "/sprites";
    std::ifstream list(folder + "/copies.txt");
    std::string line;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::string copy = folder + "/" + line.substr(0, tab);
        const std::string original = folder + "/" + line.substr(tab + 1);
        if (::symlink(original.c_str(), copy.c_str()) != 0 && errno != EEXIST) {
            Log::Warning("Picture " + line.substr(0, tab) + " could not be linked to its original");
        }
    }
}

// The run in the page, while it runs (for grubtide_browser_state).
RunSession* gSession = nullptr;
// Which of the display's refreshes run a frame: the game's target rate on a screen of any rate.
FramePacer gPacer;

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
    if (grubtide_browser_mount_durable(prefDir.c_str()) == 0) {
        Log::Warning(
            "The browser keeps no storage for this page: high scores and settings last "
            "until it is closed");
    }
    LinkPictureCopies(options.assetsDir.empty() ? "/assets" : options.assetsDir);
    options.pace = false;
    return std::make_unique<BrowserPlatform>(CreateSdlPlatform(options));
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
