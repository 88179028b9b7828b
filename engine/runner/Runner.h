// The game executable's body: parses the command line, sets up the engine, content and platform,
// runs the frame loop and writes the requested outputs. Kept out of main() so tests can run it
// with an argument list and read the exit code and message, without starting a process.
//
//   grubtide [--headless] [--scene NAME] [--frames N] [--seed S] [--script FILE] [--log FILE]
//            [--dump FILE] [--screenshot FILE] [--backend URL] [--content DIR] [--assets DIR]
//            [--pref-dir DIR] [--bot] [--help]
//
// Options take their value as the next argument or after '=' (--frames=600); each may be given
// once. Exit codes: 0 the run ended (after --frames frames, or when the game quit or the window
// closed) or --help; 1 the run failed (content, scene, unreadable script, unwritable output);
// 2 bad arguments (the message then ends with the usage). Main thread only; one Run at a time,
// since the device log is process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class ComponentRegistry;
class Engine;
class Platform;

struct RunnerOptions {
    bool headless = false;
    std::string scene;                   // empty: the first scene of the build list
    std::optional<std::int64_t> frames;  // none: until the game quits
    std::uint64_t seed = 1;
    std::string scriptPath;
    std::string logPath;
    std::string dumpPath;
    std::string screenshotPath;
    std::string backendUrl;  // empty: the embedded, offline services
    std::string contentDir;  // empty: the first existing RunnerSetup::contentDirs entry
    std::string assetsDir;   // empty: the first existing RunnerSetup::assetsDirs entry, if any
    std::string prefDir;     // empty: Settings::DefaultDir()
    bool bot = false;  // the application's own player drives the game (RunnerSetup::afterFrame)
    bool help = false;
};

// What the application adds to the engine. The engine itself stays free of the game.
struct RunnerSetup {
    // Registers the application's components (the game's RegisterGameComponents).
    std::function<void(ComponentRegistry&)> registerComponents;
    // Runs once the engine exists, before the scene loads: set up services from the options
    // (backendUrl, prefDir). Optional.
    std::function<void(Engine&, const RunnerOptions&)> onEngineCreated;
    // Runs once before the engine is destroyed (after the quit hooks, or when the run fails
    // after onEngineCreated): stop whatever posts work to it from other threads. Optional.
    std::function<void(Engine&)> onEngineDestroying;
    // Runs after every frame, before the next frame's platform events: lets the application feed
    // input and clicks of its own (the --bot player). Main thread. Optional.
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
    std::string message;  // the usage for --help (stdout); otherwise what went wrong (stderr)
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr std::int64_t kMaxFrames = 1'000'000'000'000;

[[nodiscard]] std::string Usage();
// Parses arguments (without the program name). False with *error naming the bad argument.
[[nodiscard]] bool ParseArgs(std::span<const std::string> args, RunnerOptions* options,
                             std::string* error);
// Parses, sets up and runs. See the top of this file for the exit codes.
[[nodiscard]] RunResult Run(std::span<const std::string> args, const RunnerSetup& setup);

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
