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

#if __has_include("engine/sdl/SdlPlatform.h")
#include "engine/sdl/SdlPlatform.h"
#define GRUBTIDE_HAS_WINDOW 1
#endif

namespace engine {

namespace {

namespace fs = std::filesystem;

enum class Kind { Flag, Text, Count, Seed, Url };

struct OptionSpec {
    const char* name;
    Kind kind;
};

constexpr OptionSpec kOptions[] = {
    {"--headless", Kind::Flag}, {"--scene", Kind::Text},      {"--frames", Kind::Count},
    {"--seed", Kind::Seed},     {"--script", Kind::Text},     {"--log", Kind::Text},
    {"--dump", Kind::Text},     {"--screenshot", Kind::Text}, {"--backend", Kind::Url},
    {"--content", Kind::Text},  {"--assets", Kind::Text},     {"--pref-dir", Kind::Text},
    {"--bot", Kind::Flag},      {"--help", Kind::Flag},
};

bool ValidUrl(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.front() == '@') {
        return false;
    }
    return std::ranges::all_of(
        url, [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
}

template <class T>
bool ParseNumber(std::string_view text, T* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return !text.empty() && ec == std::errc() && p == end;
}

// Stores one option's value; false with *error if the value is bad.
bool Apply(const OptionSpec& spec, const std::string& value, RunnerOptions* o, std::string* error) {
    const std::string name = spec.name;
    if (spec.kind != Kind::Flag && value.empty()) {
        *error = name + " needs a non-empty value";
        return false;
    }
    if (spec.kind == Kind::Count) {
        std::int64_t n = 0;
        if (!ParseNumber(value, &n) || n < 0 || n > kMaxFrames) {
            *error = name + " needs a whole number from 0 to " + std::to_string(kMaxFrames) +
                     ", not \"" + value + "\"";
            return false;
        }
        o->frames = n;
        return true;
    }
    if (spec.kind == Kind::Seed) {
        if (!ParseNumber(value, &o->seed)) {
            *error = name + " needs a whole number from 0 to 18446744073709551615, not \"" + value +
                     "\"";
            return false;
        }
        return true;
    }
    if (spec.kind == Kind::Url && !ValidUrl(value)) {
        *error = name + " needs an http:// or https:// URL with a host, not \"" + value + "\"";
        return false;
    }
    if (name == "--headless") {
        o->headless = true;
    } else if (name == "--bot") {
        o->bot = true;
    } else if (name == "--help") {
        o->help = true;
    } else if (name == "--scene") {
        o->scene = value;
    } else if (name == "--script") {
        o->scriptPath = value;
    } else if (name == "--log") {
        o->logPath = value;
    } else if (name == "--dump") {
        o->dumpPath = value;
    } else if (name == "--screenshot") {
        o->screenshotPath = value;
    } else if (name == "--backend") {
        o->backendUrl = value;
    } else if (name == "--content") {
        o->contentDir = value;
    } else if (name == "--assets") {
        o->assetsDir = value;
    } else if (name == "--pref-dir") {
        o->prefDir = value;
    }
    return true;
}

std::string FirstExistingDir(const std::vector<std::string>& dirs) {
    for (const auto& d : dirs) {
        std::error_code ec;
        if (!d.empty() && fs::is_directory(d, ec)) {
            return d;
        }
    }
    return {};
}

std::unique_ptr<Platform> CreateWindowPlatform(const RunnerOptions& options, std::string* error) {
#ifdef GRUBTIDE_HAS_WINDOW
    (void)error;
    WindowOptions window{};
    window.assetsDir = options.assetsDir;
    return CreateSdlPlatform(window);
#else
    (void)options;
    *error = "this build has no window support; use --headless";
    return nullptr;
#endif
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

RunResult Failed(std::string message) {
    return {kExitFailed, "grubtide: " + std::move(message)};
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

std::string Usage() {
    return "Usage: grubtide [options]\n"
           "Starts Grubtide, in the first scene of the build list unless --scene is given.\n"
           "  --headless         no window or sound: fixed 1/60 s frames, scripted input,\n"
           "                     as fast as the CPU allows\n"
           "  --scene NAME       start in scene NAME\n"
           "  --frames N         stop after N frames (default: run until the game quits)\n"
           "  --seed S           seed of the game's random numbers (default 1)\n"
           "  --script FILE      input script for a headless run, one event per line:\n"
           "                     <frame> down|move <x> <y>, <frame> up, <frame> click <name>,\n"
           "                     <frame> text <name> = <text>  (x 0..1080, y 0..1920 from top\n"
           "                     left; frames count from 1; '#' starts a comment)\n"
           "  --log FILE         also write the device log to FILE\n"
           "  --dump FILE        write the final state to FILE as JSON\n"
           "  --screenshot FILE  write the last frame to FILE as PNG\n"
           "  --backend URL      use grubtide-server at URL (http:// or https://) instead of\n"
           "                     the embedded offline services\n"
           "  --content DIR      content folder (scenes, templates)\n"
           "  --assets DIR       folder of the generated art and sounds\n"
           "  --pref-dir DIR     folder of the settings store and device id (default\n"
           "                     $GRUBTIDE_PREF_DIR, else $XDG_DATA_HOME/grubtide, else\n"
           "                     ~/.local/share/grubtide)\n"
           "  --bot              the game plays itself, seeded by --seed, so a run replays\n"
           "                     exactly (menus, drops, abilities, pauses, accounts, ads)\n"
           "  --help             show this help\n"
           "Exit status: 0 when the run ends, 1 when it fails, 2 for bad arguments.\n";
}

bool ParseArgs(std::span<const std::string> args, RunnerOptions* options, std::string* error) {
    RunnerOptions o;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionSpec* spec = nullptr;
        for (const auto& s : kOptions) {
            if (name == s.name) {
                spec = &s;
            }
        }
        if (spec == nullptr) {
            *error = arg.starts_with("-") ? "unknown option \"" + name + "\""
                                          : "unexpected argument \"" + arg + "\"";
            return false;
        }
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            *error = name + " is given more than once";
            return false;
        }
        seen.push_back(name);
        std::string value;
        if (spec->kind == Kind::Flag) {
            if (eq != std::string::npos) {
                *error = name + " takes no value";
                return false;
            }
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        } else {
            *error = name + " needs a value";
            return false;
        }
        if (!Apply(*spec, value, &o, error)) {
            return false;
        }
    }
    if (!o.scriptPath.empty() && !o.headless) {
        *error = "--script needs --headless (a window run takes real input)";
        return false;
    }
    *options = std::move(o);
    return true;
}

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

RunResult Run(std::span<const std::string> args, const RunnerSetup& setup) {
    RunnerOptions options;
    std::string error;
    if (!ParseArgs(args, &options, &error)) {
        return {kExitUsage, "grubtide: " + error + "\n\n" + Usage()};
    }
    if (options.help) {
        return {kExitOk, Usage()};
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
        platform = CreateWindowPlatform(options, &error);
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
