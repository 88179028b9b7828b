// The runner: sets up the engine, content and platform for one run, runs the frame loop and
// writes the requested outputs. The application parses its own command line into RunnerOptions
// and says in RunnerSetup what it adds (its name, components, services, window platform); the
// runner knows no product. Kept out of main() so tests can run it and read the exit code and
// message, without starting a process.
//
// Exit codes: 0 the run ended (after `frames` frames, or when the game quit or the window
// closed); 1 the run failed (content, scene, unreadable script, unwritable output). Bad
// arguments (2) are the application's to report. Main thread only; one Run at a time, since the
// device log is process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AppIdentity.h"

namespace engine {

class ComponentRegistry;
class Engine;
class Platform;
class RunSession;
struct RunResult;

struct RunnerOptions {
    bool headless = false;
    std::string scene;                   // empty: the first scene of the build list
    std::optional<std::int64_t> frames;  // none: until the game quits
    std::uint64_t seed = 1;
    std::string scriptPath;
    std::string logPath;
    std::string dumpPath;
    std::string screenshotPath;
    std::string contentDir;  // empty: the first existing RunnerSetup::contentDirs entry
    std::string assetsDir;   // empty: the first existing RunnerSetup::assetsDirs entry, if any
    std::string prefDir;     // empty: PreferenceDir(RunnerSetup::app), filled in by Run
};

// What the application adds to the engine. The engine itself stays free of the game.
struct RunnerSetup {
    // Names the run's messages ("<name>: ..."), its settings file and preference folder.
    AppIdentity app;
    // Makes the platform of a window run (engine/sdl/SdlPlatform.h's CreateSdlPlatform, say).
    // None: a window run fails with "this build has no window support; use --headless".
    std::function<std::unique_ptr<Platform>(const RunnerOptions&, std::string* error)>
        windowPlatform;
    // Draws a headless run's last frame into a PNG (engine/sdl/OffscreenCapture.h's
    // CaptureOffscreen, say). None: --screenshot in a headless run fails with a message.
    std::function<bool(Engine&, const RunnerOptions&, const std::string& path, std::string* error)>
        headlessCapture;
    // Registers the application's components (the game's RegisterGameComponents).
    std::function<void(ComponentRegistry&)> registerComponents;
    // Runs once the engine exists, before the scene loads: set up services (options.prefDir is
    // filled in by then). Optional.
    std::function<void(Engine&, const RunnerOptions&)> onEngineCreated;
    // Runs once before the engine is destroyed (after the quit hooks, or when the run fails
    // after onEngineCreated): stop whatever posts work to it from other threads. Optional.
    std::function<void(Engine&)> onEngineDestroying;
    // Drives the frames of a window run instead of the runner's loop, for a platform that owns
    // the loop (the browser calls a frame per animation frame and returns to the page between
    // them): takes the started session and returns what the program reports now; the run may
    // go on after it returns and must then be finished by whoever holds the session. None: the
    // runner loops. Headless runs always take the runner's loop. Optional.
    std::function<RunResult(std::unique_ptr<RunSession>)> windowFrames;
    // Runs after every frame, before the next frame's platform events: lets the application feed
    // input and clicks of its own (a bot player). Main thread. Optional.
    std::function<void(Engine&)> afterFrame;
    // Default content and asset folders, tried in order when the option is not given.
    std::vector<std::string> contentDirs;
    std::vector<std::string> assetsDirs;
    // Builds the starting world in code instead of loading content and a scene (tests and
    // sandboxes). False with *error to fail the run.
    std::function<bool(Engine&, const RunnerOptions&, std::string* error)> buildWorld;
};

struct RunResult {
    int exitCode = 0;
    std::string message;  // what went wrong (stderr), "<app name>: ..."; empty on success
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr std::int64_t kMaxFrames = 1'000'000'000'000;

// Sets up and runs. See the top of this file for the exit codes.
[[nodiscard]] RunResult Run(RunnerOptions options, const RunnerSetup& setup);

// One run taken frame by frame, for a loop that is not the runner's to block (the browser
// calls a frame per animation frame and returns to the page in between). Run is Start, Frame
// until it returns false, then Finish. Main thread only; one session at a time, as for Run.
class RunSession {
public:
    // Sets up the run as Run does (the setup is copied). Null with *failure holding the result
    // Run would return when the run cannot start.
    [[nodiscard]] static std::unique_ptr<RunSession> Start(RunnerOptions options,
                                                           const RunnerSetup& setup,
                                                           RunResult* failure);
    // Finishes the run if Finish has not been called.
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Runs one frame as RunFrames does. False, with no frame run, once the run is over: the
    // frame limit is reached, the game asked to quit or the platform reports the window closed.
    [[nodiscard]] bool Frame();

    // Writes the outputs (describing the last frame), runs the quit hooks and tears the run
    // down: the result Run would return. Call once; no other call may follow.
    [[nodiscard]] RunResult Finish();

    [[nodiscard]] Engine& GetEngine();
    [[nodiscard]] bool Headless() const;

private:
    RunSession();
    struct State;
    std::unique_ptr<State> state_;
};

// The frame loop: poll events, run a frame, present it, then call afterFrame (if any); stops
// after maxFrames frames (none: no limit), when the game asked to quit, or when the platform
// reports the window closed. Returns the number of frames run. The caller then calls
// Engine::Shutdown.
[[nodiscard]] std::int64_t RunFrames(Engine& engine, Platform& platform,
                                     std::optional<std::int64_t> maxFrames,
                                     const std::function<void(Engine&)>& afterFrame = {});

// Folder of the running executable (from /proc/self/exe), empty if unknown.
[[nodiscard]] std::string ExecutableDir();

}  // namespace engine
