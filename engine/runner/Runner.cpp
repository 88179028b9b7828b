/*
 * Takes a run from its options to its exit result. RunSession::Start builds the platform and the
 * engine and loads the starting scene, Frame advances by one frame until something ends the run,
 * and Finish writes the dump and the screenshot and takes everything down. Run chains these, or
 * hands the session to the windowFrames hook. RunFrames is a similar loop for an engine and
 * platform that the caller owns, and both loops step through OneFrame. Finish moves the shared
 * State out of the session, so Frame and the getters must not be called after it.
 */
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
        // With an error code, is_directory reports a path it cannot check as false instead of
        // throwing, and the search goes on.
        std::error_code ec;
        if (!d.empty() && fs::is_directory(d, ec)) {
            return d;
        }
    }
    return {};
}

RunResult Failed(const AppIdentity& app, const std::string& message) {
    return {kExitFailed, app.name + ": " + message};
}

// Loads content and the starting scene into a fresh engine.
bool LoadStart(Engine& engine, const RunnerOptions& options, const RunnerSetup& setup,
               std::string* error) {
    // A setup that builds its own world replaces content loading entirely, so the checks below do
    // not apply to it.
    if (setup.buildWorld) {
        return setup.buildWorld(engine, options, error);
    }
    // A folder named in the options is used or refused; the setup's list is searched only when
    // none is named.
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
        // Without a scene in the options the run starts with the first of the build list; an empty
        // name is taken to mean the list has none.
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
    // The content is moved into the engine here, so the checks that read it come before.
    engine.SetContent(std::move(content));
    if (!engine.LoadSceneNow(scene, &why)) {
        *error = "scene \"" + scene + "\" could not be loaded: " + why;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// One pass of the frame loop; false (no frame run) when the platform reports the window closed.
bool OneFrame(Engine& engine, Platform& platform, const std::function<void(Engine&)>& afterFrame) {
    // Input is polled before the frame so that the frame sees it; afterFrame comes last, once the
    // platform has ended the frame.
    if (!platform.PollEvents(engine)) {
        return false;
    }
    engine.Frame(platform.FrameTime(engine));
    platform.EndFrame(engine);
    if (afterFrame) {
        afterFrame(engine);
    }
    return true;
}

}  // namespace

std::int64_t RunFrames(Engine& engine, Platform& platform, std::optional<std::int64_t> maxFrames,
                       const std::function<void(Engine&)>& afterFrame) {
    std::int64_t done = 0;
    // Tested before each frame, so a limit of 0 runs nothing. Without a limit only a quit or a
    // closed window ends the loop.
    while (!engine.QuitRequested() && (!maxFrames || done < *maxFrames)) {
        if (!OneFrame(engine, platform, afterFrame)) {
            break;  // the window closed: end as a quit does
        }
        ++done;
    }
    return done;
}

struct RunSession::State {
    RunnerOptions options;
    // A copy, because the capture function of a headless run keeps a pointer to it.
    RunnerSetup setup;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Engine> engine;
    // Set only when this session opened the log file, so that Finish leaves alone a file it did
    // not open.
    bool logFileOpen = false;
    bool started = false;  // Start got through: Finish writes the outputs and quits the game
    // Stays true once Frame has returned false, so later calls return false without polling the
    // platform again.
    bool over = false;
    std::int64_t framesRun = 0;
};

RunSession::RunSession() : state_(std::make_unique<State>()) {}

// After an explicit Finish the state is null and nothing is left to do. A Start that fails also
// ends here, with started still false: whatever was built is taken down, but no outputs are
// written, and the result is dropped.
RunSession::~RunSession() {
    if (state_ != nullptr) {
        (void)Finish();
    }
}

std::unique_ptr<RunSession> RunSession::Start(RunnerOptions options, const RunnerSetup& setup,
                                              RunResult* failure) {
    std::unique_ptr<RunSession> session(new RunSession());
    State& s = *session->state_;
    s.setup = setup;
    // Fills *failure, which must not be null, and gives the null session that Start returns.
    const auto fail = [&](const std::string& message) {
        *failure = Failed(setup.app, message);
        return nullptr;
    };
    std::string error;
    // This and the assets folder are settled before options is copied into the capture or passed
    // to windowPlatform, so both see the final folders. Finding no assets folder is no error here;
    // the path just stays empty.
    if (options.prefDir.empty()) {
        options.prefDir = PreferenceDir(setup.app);
    }
    // Everything that can fail on its own comes before the engine starts.
    if (options.assetsDir.empty()) {
        options.assetsDir = FirstExistingDir(setup.assetsDirs);
    }
    if (options.headless) {
        InputScript script;
        if (!options.scriptPath.empty()) {
            auto loaded = InputScript::Load(options.scriptPath, &error);
            if (!loaded) {
                return fail("script " + error);
            }
            script = std::move(*loaded);
        }
        HeadlessPlatform::CaptureFn capture;
        // The function copies options because the local one is moved away below. Its pointer to
        // the setup stays good when Finish moves the state, since only the unique_ptr moves and
        // the State keeps its address.
        if (s.setup.headlessCapture) {
            // The session keeps its own copy of the setup, so the capture may hold on to it.
            capture = [setup = &s.setup, options](Engine& engine, const std::string& path,
                                                  std::string* why) {
                return setup->headlessCapture(engine, options, path, why);
            };
        }
        s.platform = std::make_unique<HeadlessPlatform>(std::move(script), std::move(capture));
    } else {
        if (!setup.windowPlatform) {
            return fail("this build has no window support; use --headless");
        }
        s.platform = setup.windowPlatform(options, &error);
        if (!s.platform) {
            return fail(error);
        }
    }
    // Opened before the engine is created, so the file is ready for messages from loading the
    // scene.
    if (!options.logPath.empty()) {
        if (!Log::OpenFile(options.logPath)) {
            return fail("cannot write the log file \"" + options.logPath + "\"");
        }
        s.logFileOpen = true;
    }
    // The local options is moved from after this line; what follows reads s.options.
    s.options = std::move(options);

    EngineConfig config;
    config.app = setup.app;
    config.seed = s.options.seed;
    config.prefDir = s.options.prefDir;
    s.engine = std::make_unique<Engine>(config);
    // Must come before LoadStart, which passes this registry to Content::Load.
    if (setup.registerComponents) {
        setup.registerComponents(s.engine->Registry());
    }
    if (setup.onEngineCreated) {
        setup.onEngineCreated(*s.engine, s.options);
    }
    // From here a failure still runs the destroying hook (Finish, from the destructor).
    if (!LoadStart(*s.engine, s.options, setup, &error) || !s.platform->Start(*s.engine, &error)) {
        // A failed load also gets here, and then the platform was never started.
        return fail(error);
    }
    // Only a headless run with a frame limit can leave events over. With 100 frames an event at
    // frame 101 brings the warning; one at frame 100 is still applied.
    if (auto* headless = dynamic_cast<HeadlessPlatform*>(s.platform.get());
        headless != nullptr && s.options.frames &&
        headless->GetScript().LastFrame() > *s.options.frames) {
        Log::Warning("Script events after frame " + std::to_string(*s.options.frames) +
                     " are never applied (the last is at frame " +
                     std::to_string(headless->GetScript().LastFrame()) + ")");
    }
    s.started = true;
    return session;
}

bool RunSession::Frame() {
    State& s = *state_;
    // framesRun counts finished frames, so a limit of 3 lets calls through while it is 0, 1 and 2.
    if (s.over || s.engine->QuitRequested() ||
        (s.options.frames && s.framesRun >= *s.options.frames)) {
        s.over = true;
        return false;
    }
    if (!OneFrame(*s.engine, *s.platform, s.setup.afterFrame)) {
        s.over = true;  // the window closed: end as a quit does
        return false;
    }
    ++s.framesRun;
    return true;
}

Engine& RunSession::GetEngine() {
    return *state_->engine;
}

bool RunSession::Headless() const {
    return state_->options.headless;
}

RunResult RunSession::Finish() {
    // Taking the state out first leaves the session empty, so the destructor does not take it down
    // a second time.
    std::unique_ptr<State> s = std::move(state_);
    std::string failures;
    std::string error;
    if (s->started) {
        // Outputs describe the last frame, before the quit hooks run.
        if (!s->options.dumpPath.empty() &&
            !WriteStateDump(*s->engine, s->options.dumpPath, &error)) {
            failures = error;
        }
        // Tried even when the dump failed; the two messages are then joined with "; ".
        if (!s->options.screenshotPath.empty() &&
            !s->platform->Screenshot(*s->engine, s->options.screenshotPath, &error)) {
            failures += (failures.empty() ? "" : "; ") + error;
        }
        s->engine->Shutdown();
    }
    // The platform unhooks its renderer and sound from the engine, so it goes first.
    s->platform.reset();
    // The engine is null when Start failed before creating it. The hook gets an engine that is
    // still alive but whose platform is already gone.
    if (s->engine != nullptr && s->setup.onEngineDestroying) {
        s->setup.onEngineDestroying(*s->engine);
    }
    s->engine.reset();
    if (s->logFileOpen) {
        Log::CloseFile();  // after the engine and its destroy hooks are gone
    }
    // A dump or screenshot that could not be written makes the whole run count as failed, even
    // though its frames ran.
    return failures.empty() ? RunResult{} : Failed(s->setup.app, failures);
}

RunResult Run(RunnerOptions options, const RunnerSetup& setup) {
    RunResult failure;
    std::unique_ptr<RunSession> session = RunSession::Start(std::move(options), setup, &failure);
    if (session == nullptr) {
        return failure;
    }
    // The hook takes ownership of the session, and its result becomes the result of the run.
    if (!session->Headless() && setup.windowFrames) {
        return setup.windowFrames(std::move(session));
    }
    while (session->Frame()) {
    }
    return session->Finish();
}

// Follows the Linux link to the running program; where it cannot be read, the result is an empty
// string.
std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace engine
