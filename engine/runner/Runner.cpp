#include "engine/runner/Runner.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Platform.h"
#include "engine/runner/InputScript.h"
#include "engine/runner/StateDump.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

std::string FirstExistingDir(const std::vector<std::string>& dirs) {
    for (const auto& d : dirs) {
        std::error_code ec;
        if (!d.empty() && fs::is_directory(d, ec)) {
            return d;
        }
    }
    return {};
}

// Closes the log file however Run ends, after the engine (and its destroy hooks) are gone.
struct LogFileGuard {
    bool open = false;
    ~LogFileGuard() {
        if (open) {
            Log::CloseFile();
        }
    }
};

RunResult Failed(const AppIdentity& app, const std::string& message) {
    return {kExitFailed, app.name + ": " + message};
}

// Loads content and the starting scene into a fresh engine.
bool LoadStart(Engine& engine, const RunnerOptions& options, const RunnerSetup& setup,
               std::string* error) {
    if (setup.buildWorld) {
        return setup.buildWorld(engine, options, error);
    }
    std::string dir = options.contentDir;
    if (dir.empty()) {
        dir = FirstExistingDir(setup.contentDirs);
        if (dir.empty()) {
            std::string looked;
            for (const auto& d : setup.contentDirs) {
                looked += (looked.empty() ? "" : ", ") + d;
            }
            *error = "no content folder found (looked in: " +
                     (looked.empty() ? std::string("nothing") : looked) + "); use --content DIR";
            return false;
        }
    } else if (std::error_code ec; !fs::is_directory(dir, ec)) {
        *error = "the content folder \"" + dir + "\" does not exist";
        return false;
    }
    std::string why;
    auto content = Content::Load(dir, engine.Registry(), &why);
    if (!content) {
        *error = "content \"" + dir + "\" could not be loaded: " + why;
        return false;
    }
    std::string scene = options.scene;
    if (scene.empty()) {
        scene = content->SceneNameAt(0);
        if (scene.empty()) {
            *error = "content \"" + dir + "\" has no scene in its build list";
            return false;
        }
    } else if (!content->HasScene(scene)) {
        std::string list;
        for (const auto& s : content->Project().buildScenes) {
            list += (list.empty() ? "" : ", ") + s;
        }
        *error = "scene \"" + scene + "\" is not in content \"" + dir +
                 "\" (build list: " + (list.empty() ? std::string("empty") : list) + ")";
        return false;
    }
    engine.SetContent(std::move(content));
    if (!engine.LoadSceneNow(scene, &why)) {
        *error = "scene \"" + scene + "\" could not be loaded: " + why;
        return false;
    }
    return true;
}

}  // namespace

std::int64_t RunFrames(Engine& engine, Platform& platform, std::optional<std::int64_t> maxFrames,
                       const std::function<void(Engine&)>& afterFrame) {
    std::int64_t done = 0;
    while (!engine.QuitRequested() && (!maxFrames || done < *maxFrames)) {
        if (!platform.PollEvents(engine)) {
            break;  // the window closed: end as a quit does
        }
        engine.Frame(platform.FrameTime(engine));
        platform.EndFrame(engine);
        ++done;
        if (afterFrame) {
            afterFrame(engine);
        }
    }
    return done;
}

RunResult Run(RunnerOptions options, const RunnerSetup& setup) {
    std::string error;
    const auto Failed = [&setup](const std::string& message) {
        return engine::Failed(setup.app, message);
    };
    if (options.prefDir.empty()) {
        options.prefDir = PreferenceDir(setup.app);
    }
    // Everything that can fail on its own comes before the engine starts.
    if (options.assetsDir.empty()) {
        options.assetsDir = FirstExistingDir(setup.assetsDirs);
    }
    std::unique_ptr<Platform> platform;
    if (options.headless) {
        InputScript script;
        if (!options.scriptPath.empty()) {
            auto loaded = InputScript::Load(options.scriptPath, &error);
            if (!loaded) {
                return Failed("script " + error);
            }
            script = std::move(*loaded);
        }
        platform = std::make_unique<HeadlessPlatform>(std::move(script));
    } else {
        if (!setup.windowPlatform) {
            return Failed("this build has no window support; use --headless");
        }
        platform = setup.windowPlatform(options, &error);
        if (!platform) {
            return Failed(error);
        }
    }
    LogFileGuard logGuard;
    if (!options.logPath.empty()) {
        if (!Log::OpenFile(options.logPath)) {
            return Failed("cannot write the log file \"" + options.logPath + "\"");
        }
        logGuard.open = true;
    }

    EngineConfig config;
    config.app = setup.app;
    config.seed = options.seed;
    config.prefDir = options.prefDir;
    auto engine = std::make_unique<Engine>(config);
    if (setup.registerComponents) {
        setup.registerComponents(engine->Registry());
    }
    if (setup.onEngineCreated) {
        setup.onEngineCreated(*engine, options);
    }
    // Declared after the engine, so an early return runs it before the engine goes too.
    struct DestroyingHook {
        const RunnerSetup& setup;
        Engine& engine;
        bool ran = false;
        void Run() {
            if (!ran && setup.onEngineDestroying) {
                setup.onEngineDestroying(engine);
            }
            ran = true;
        }
        ~DestroyingHook() { Run(); }
    } destroyingHook{setup, *engine};
    if (!LoadStart(*engine, options, setup, &error)) {
        return Failed(error);
    }
    if (!platform->Start(*engine, &error)) {
        return Failed(error);
    }
    if (auto* headless = dynamic_cast<HeadlessPlatform*>(platform.get());
        headless != nullptr && options.frames &&
        headless->GetScript().LastFrame() > *options.frames) {
        Log::Warning("Script events after frame " + std::to_string(*options.frames) +
                     " are never applied (the last is at frame " +
                     std::to_string(headless->GetScript().LastFrame()) + ")");
    }

    (void)RunFrames(*engine, *platform, options.frames, setup.afterFrame);

    // Outputs describe the last frame, before the quit hooks run.
    std::string failures;
    if (!options.dumpPath.empty() && !WriteStateDump(*engine, options.dumpPath, &error)) {
        failures = error;
    }
    if (!options.screenshotPath.empty() &&
        !platform->Screenshot(*engine, options.screenshotPath, &error)) {
        failures += (failures.empty() ? "" : "; ") + error;
    }
    engine->Shutdown();
    // The platform unhooks its renderer and sound from the engine, so it goes first.
    platform.reset();
    destroyingHook.Run();
    engine.reset();
    return failures.empty() ? RunResult{} : Failed(failures);
}

std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace engine
