#include "GameCommandLine.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/runner/Runner.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/AppSetup.h"

namespace grubtide {

namespace {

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
bool Apply(const OptionSpec& spec, const std::string& value, GameOptions* game,
           std::string* error) {
    engine::RunnerOptions* o = &game->run;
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
        game->bot = true;
    } else if (name == "--help") {
        game->help = true;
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
        game->backendUrl = value;
    } else if (name == "--content") {
        o->contentDir = value;
    } else if (name == "--assets") {
        o->assetsDir = value;
    } else if (name == "--pref-dir") {
        o->prefDir = value;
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

bool ParseArgs(std::span<const std::string> args, GameOptions* options, std::string* error) {
    GameOptions o;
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
    if (!o.run.scriptPath.empty() && !o.run.headless) {
        *error = "--script needs --headless (a window run takes real input)";
        return false;
    }
    *options = std::move(o);
    return true;
}

engine::RunResult RunGame(std::span<const std::string> args,
                          const std::function<void(engine::RunnerSetup&)>& adjust) {
    GameOptions options;
    std::string error;
    if (!ParseArgs(args, &options, &error)) {
        return {engine::kExitUsage, "grubtide: " + error + "\n\n" + Usage()};
    }
    if (options.help) {
        return {engine::kExitOk, Usage()};
    }
    engine::RunnerSetup setup = MakeRunnerSetup({options.backendUrl, options.bot});
    setup.windowPlatform = [title = setup.app.title](const engine::RunnerOptions& run,
                                                     std::string* /*error*/) {
        engine::WindowOptions window;
        window.title = title;
        window.assetsDir = run.assetsDir;
        return engine::CreateSdlPlatform(window);
    };
    // Installed next to the binary first; a build tree falls back to the source tree.
    const std::string exeDir = engine::ExecutableDir();
    setup.contentDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/content",
                         GRUBTIDE_SOURCE_CONTENT_DIR};
    setup.assetsDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/assets",
                        GRUBTIDE_BUILD_ASSETS_DIR};
    if (std::string env = engine::AppEnvironment(setup.app, "ASSETS_DIR"); !env.empty()) {
        setup.assetsDirs.insert(setup.assetsDirs.begin(), std::move(env));
    }
    if (adjust) {
        adjust(setup);
    }
    return engine::Run(std::move(options.run), setup);
}

}  // namespace grubtide
