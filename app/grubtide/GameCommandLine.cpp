/*
 * Reads the game's command line and starts the run it describes. ParseArgs lets CLI11 split the
 * arguments into a local GameOptions, and CheckValues then converts the values kept as text and
 * applies the rules between options. RunGame builds a RunnerSetup in layers: transport and
 * choices, the backend's clock, platform and capture hooks, search folders, then the caller's
 * adjust. It ends in RunWatch or engine::Run. The layers that use afterFrame wrap the hook already
 * there and call it first, so the order in which they are installed is the order of their work
 * after a frame.
 */
#include "GameCommandLine.h"

#include "GameTransport.h"
#include "Watch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "engine/core/Engine.h"
#include "engine/runner/Runner.h"
#include "engine/sdl/OffscreenCapture.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/AppSetup.h"

namespace grubtide {

namespace {

constexpr const char* kProgram = "grubtide";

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
    // Without the cast, bytes of 0x80 and up would be negative where char is signed, and would
    // fail the test meant for spaces and control characters.
    return std::all_of(url.begin(), url.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
}

// The whole text must be the number: "600" passes, while "600x" stops before end and fails.
// from_chars skips no spaces and takes no leading plus. On "600x" it has already written 600 to
// *out, so a caller must not use *out after false.
template <class T>
bool ParseNumber(std::string_view text, T* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return !text.empty() && ec == std::errc() && p == end;
}

// The values CLI11 hands over as text, checked here so each message says what a good one is.
struct Texts {
    std::string frames;
    std::string seed;
};

// Returns the message for the first problem found, or an empty string when there is none. It
// stores into o as it goes, so after an error o may be partly filled and must be dropped.
std::string CheckValues(const CLI::App& app, const Texts& texts, GameOptions* o) {
    for (const CLI::Option* option : app.get_options()) {
        // Flags have a type size of 0 and carry no value to check.
        if (option->count() == 0 || option->get_type_size() == 0) {
            continue;
        }
        for (const std::string& value : option->results()) {
            if (cli::LooksLikeOption(value)) {
                return option->get_name() + " needs a value (\"" + value + "\" is an option)";
            }
        }
    }
    // Without --frames, run.frames keeps its unset state, which is different from an explicit 0.
    // Both ends of the range are accepted.
    if (app.count("--frames") > 0) {
        std::int64_t n = 0;
        if (!ParseNumber(texts.frames, &n) || n < 0 || n > kMaxFrames) {
            return "--frames needs a whole number from 0 to " + std::to_string(kMaxFrames) +
                   ", not \"" + texts.frames + "\"";
        }
        o->run.frames = n;
    }
    // Parsed straight into the field, so the field's own type sets which numbers overflow.
    if (app.count("--seed") > 0 && !ParseNumber(texts.seed, &o->run.seed)) {
        return "--seed needs a whole number from 0 to 18446744073709551615, not \"" + texts.seed +
               "\"";
    }
    // Asks whether the option was given, not whether the URL is empty: an explicit empty --backend
    // is an error here, where RunGame would take the empty string to mean the embedded services.
    if (app.count("--backend") > 0 && !ValidUrl(o->backendUrl)) {
        return "--backend needs an http:// or https:// URL with a host, not \"" + o->backendUrl +
               "\"";
    }
    if (!o->run.scriptPath.empty() && !o->run.headless) {
        return "--script needs --headless (a window run takes real input)";
    }
    if (!o->watch.empty()) {
        for (const char* other : {"--scene", "--script", "--bot", "--seed"}) {
            // Counts the option because its value cannot tell: --seed 1 looks the same as the
            // default seed.
            if (app.count(other) > 0) {
                return std::string("--watch plays the recorded run; it takes no ") + other;
            }
        }
    }
    return {};
}

// With $GRUBTIDE_PROGRESS_SECONDS=N (N > 0), long runs (the soak's) say how far they have got:
// every N seconds of wall time one line on stderr, "grubtide: progress: frame F of T, S s".
void ReportProgress(engine::RunnerSetup& setup, std::optional<std::int64_t> frames) {
    const std::string every = engine::AppEnvironment(setup.app, "PROGRESS_SECONDS");
    double seconds = 0.0;
    if (every.empty() || !base::ParseDouble(every, &seconds) || seconds <= 0.0) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Held through a shared pointer because the hook below is a const call that must still move
    // the deadline; copies of the hook then share one deadline too. The first line is due one full
    // interval after the start.
    auto next =
        std::make_shared<Clock::time_point>(start + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds)));
    const std::string total = frames ? std::to_string(*frames) : "no limit";
    // The previous hook moves into the new one before the assignment replaces it. Dropping it
    // would also stop the embedded backend's clock in a headless run.
    setup.afterFrame = [inner = std::move(setup.afterFrame), next, start, seconds,
                        total](engine::Engine& engine) {
        if (inner) {
            inner(engine);
        }
        const Clock::time_point now = Clock::now();
        // The next deadline counts from this report, not from the one that was missed. With N =
        // 10, a frame that ends at 13 s prints one line and the next is due at 23 s, so a slow
        // frame causes no burst of late lines.
        if (now < *next) {
            return;
        }
        *next = now +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        std::fprintf(stderr, "grubtide: progress: frame %llu of %s, %.0f s\n",
                     static_cast<unsigned long long>(engine.GetTime().FrameCount()), total.c_str(),
                     std::chrono::duration<double>(now - start).count());
        std::fflush(stderr);
    };
}

}  // namespace

// Written by hand, not generated from the registered options, so a change to the options in
// ParseArgs or to a default has to be made here as well.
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
           "                     <frame> text <name> = <text>, <frame> key <name> down|up,\n"
           "                     <frame> pad <button> down|up, <frame> pad leftx|lefty <v>,\n"
           "                     <frame> focus lost|gained  (x 0..1080, y 0..1920 from top\n"
           "                     left; frames count from 1; '#' starts a comment)\n"
           "  --log FILE         also write the device log to FILE\n"
           "  --dump FILE        write the final state to FILE as JSON\n"
           "  --screenshot FILE  write the last frame to FILE as PNG (headless runs draw it\n"
           "                     with SDL's software renderer, no window needed)\n"
           "  --backend URL      use grubtide-server at URL (http:// or https://) instead of\n"
           "                     the embedded offline services\n"
           "  --content DIR      content folder (scenes, templates)\n"
           "  --assets DIR       folder of the generated art and sounds\n"
           "  --pref-dir DIR     folder of the settings store and device id (default\n"
           "                     $GRUBTIDE_PREF_DIR, else $XDG_DATA_HOME/grubtide, else\n"
           "                     ~/.local/share/grubtide)\n"
           "  --bot              the game plays itself, seeded by --seed, so a run replays\n"
           "                     exactly (menus, drops, abilities, pauses, accounts, ads)\n"
           "  --developer        show the developer tools (the test panel behind the\n"
           "                     credits; also with GRUBTIDE_DEVELOPER=1)\n"
           "  --watch LINK|FILE  watch a verified run: its watch page's link\n"
           "                     (http://host/watch/<run id>) or a file of its record;\n"
           "                     Space pauses, 1 2 3 play at 1x 2x 4x, Left and Right seek\n"
           "  --help             show this help\n"
           "  --version          show the version and the git commit of this build\n"
           "Options take their value as the next argument or after '=' (--frames=600).\n"
           "Exit status: 0 when the run ends, 1 when it fails, 2 for bad arguments.\n";
}

// Writes *options as its last step, so the caller's value is untouched when an exit code comes
// back. A result without an exit code means carry on.
cli::Parsed ParseArgs(std::span<const std::string> args, GameOptions* options) {
    GameOptions o;
    Texts texts;
    CLI::App app;
    cli::Configure(app, kProgram);
    // An alias into o: CLI11 keeps references to the variables bound below and fills them during
    // the parse, so o and texts must stay in place until then.
    engine::RunnerOptions& run = o.run;
    // Disabling the override makes --headless=false an error instead of a way to switch the flag
    // off.
    app.add_flag("--headless", run.headless)->disable_flag_override();
    app.add_option("--scene", run.scene)->type_name("NAME");
    app.add_option("--frames", texts.frames)->type_name("N");
    app.add_option("--seed", texts.seed)->type_name("S");
    app.add_option("--script", run.scriptPath)->type_name("FILE");
    app.add_option("--log", run.logPath)->type_name("FILE");
    app.add_option("--dump", run.dumpPath)->type_name("FILE");
    app.add_option("--screenshot", run.screenshotPath)->type_name("FILE");
    app.add_option("--backend", o.backendUrl)->type_name("URL");
    app.add_option("--content", run.contentDir)->type_name("DIR");
    app.add_option("--assets", run.assetsDir)->type_name("DIR");
    app.add_option("--pref-dir", run.prefDir)->type_name("DIR");
    app.add_flag("--bot", o.bot)->disable_flag_override();
    app.add_flag("--developer", o.developer)->disable_flag_override();
    app.add_option("--watch", o.watch)->type_name("LINK|FILE");
    cli::Parsed parsed = cli::Parse(app, args, kProgram, Usage());
    if (parsed.exitCode) {
        return parsed;
    }
    if (const std::string error = CheckValues(app, texts, &o); !error.empty()) {
        return cli::UsageError(kProgram, error, Usage());
    }
    *options = std::move(o);
    return {};
}

// Bad arguments end here with the parser's code and message, before any setup is made. An empty
// adjust is allowed.
engine::RunResult RunGame(std::span<const std::string> args,
                          const std::function<void(engine::RunnerSetup&)>& adjust) {
    GameOptions options;
    if (const cli::Parsed parsed = ParseArgs(args, &options); parsed.exitCode) {
        return {*parsed.exitCode, parsed.message};
    }
    GameRunChoices choices;
    // A headless run's embedded backend keeps the run's time, not the wall's: its sign-in
    // throttle and rate limits then fall on the same frames however fast the machine plays
    // them. Its clock moves after each frame, once the frame's requests have been answered.
    services::InProcessOptions local;
    // Shared by the backend's clock function and the afterFrame hook, so it lives as long as
    // either of them. It stays null for a window run or with --backend, and the hook is then not
    // installed.
    std::shared_ptr<std::atomic<std::int64_t>> runClock;
    if (options.run.headless && options.backendUrl.empty()) {
        runClock = std::make_shared<std::atomic<std::int64_t>>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count());
        local.clock = [runClock] { return runClock->load(); };
    }
    choices.transport = GameTransport(options.backendUrl, local);
    choices.sendsRuns = !options.backendUrl.empty();  // the embedded backend has no verifier
    choices.bot = options.bot;
    choices.developer = options.developer;
    choices.version = cli::BuildVersion();
    engine::RunnerSetup setup = MakeRunnerSetup(choices);
    if (runClock) {
        setup.afterFrame = [inner = std::move(setup.afterFrame), runClock,
                            start = runClock->load()](engine::Engine& engine) {
            if (inner) {
                inner(engine);  // answers the frame's requests first
            }
            // Computed from the start time, not added up frame by frame, so rounding cannot build
            // up. Sixty frames of 1/60 s give 1000 ms, where adding a rounded 17 ms per frame
            // would give 1020.
            runClock->store(start + std::llround(engine.GetTime().RealTime() * 1000.0));
        };
    }
    // Copies the title and takes the assets folder from the options passed in at the call, because
    // options.run is moved away at the end of RunGame.
    setup.windowPlatform = [title = setup.app.title](const engine::RunnerOptions& run,
                                                     std::string* /*error*/) {
        engine::WindowOptions window;
        window.title = title;
        window.assetsDir = run.assetsDir;
        return engine::CreateSdlPlatform(window);
    };
    setup.headlessCapture = [](engine::Engine& engine, const engine::RunnerOptions& run,
                               const std::string& path, std::string* error) {
        engine::CaptureOptions capture;
        capture.assetsDir = run.assetsDir;
        return engine::CaptureOffscreen(engine, capture, path, error);
    };
    // Installed: the game's data folder, relative to the program. Only a program that runs
    // from the build tree falls back to the source tree's content and the build's assets, so
    // an installed game never reads a build tree by accident.
    const std::string exeDir = engine::ExecutableDir();
    // When the program's folder is unknown, the lists stay as MakeRunnerSetup left them.
    if (!exeDir.empty()) {
        const std::string data = exeDir + "/" + GRUBTIDE_DATA_FROM_BIN;
        setup.contentDirs = {data + "/content"};
        setup.assetsDirs = {data + "/assets"};
    }
    // The trailing slash keeps a sibling such as "build-old" from passing as "build". These
    // folders go to the back, behind the installed ones.
    if (exeDir.starts_with(GRUBTIDE_BUILD_DIR "/")) {
        setup.contentDirs.emplace_back(GRUBTIDE_SOURCE_CONTENT_DIR);
        setup.assetsDirs.emplace_back(GRUBTIDE_BUILD_ASSETS_DIR);
    }
    // Goes to the front, ahead of both the installed and the build folders.
    if (std::string env = engine::AppEnvironment(setup.app, "ASSETS_DIR"); !env.empty()) {
        setup.assetsDirs.insert(setup.assetsDirs.begin(), std::move(env));
    }
    // Comes after the defaults so that it can change them. An adjust that sets afterFrame has to
    // call the old hook, or the run clock stands still.
    if (adjust) {
        adjust(setup);
    }
    // Returns before ReportProgress, so that hook is not added to a watched run.
    if (!options.watch.empty()) {
        return RunWatch(options, setup);
    }
    // Must come before the next line, which moves options.run away.
    ReportProgress(setup, options.run.frames);
    return engine::Run(std::move(options.run), setup);
}

}  // namespace grubtide
