#include "ScreenRun.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameCommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/accounts/AccountServices.h"

namespace screens {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string DropScript(int count) {
    static constexpr int kXs[] = {540, 470, 610, 500, 580};
    std::string script;
    for (int i = 0; i < count; ++i) {
        const int f = 5 + 100 * i;
        const std::string x = std::to_string(kXs[i % 5]);
        script += std::to_string(f) + " down " + x + " 600\n" + std::to_string(f + 3) + " move " +
                  x + " 600\n" + std::to_string(f + 6) + " up\n";
    }
    return script;
}

Picture Shoot(const Moment& moment, const std::string& workDir, std::string* error,
              std::string* dump, const std::function<void(engine::Engine&)>& lastFrame) {
    const fs::path dir = fs::path(workDir) / moment.name;
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    // The game service names a player after its random id ("Player 4082"): a fixed one keeps
    // leaderboards and sign-in lines the same from run to run.
    std::ofstream(prefs / "game_player_id") << "screens-player-0000000000000001\n";
    std::ofstream(prefs / "game_player_secret") << "screens-secret-00000000000000001\n";
    const std::string script = (dir / "script.txt").string();
    std::ofstream(script) << moment.script;
    const std::string shot = (dir / "shot.png").string();
    std::vector<std::string> args = {"--headless",
                                     "--frames",
                                     std::to_string(moment.frames),
                                     "--script",
                                     script,
                                     "--screenshot",
                                     shot,
                                     "--pref-dir",
                                     prefs.string(),
                                     "--dump",
                                     (dir / "dump.json").string(),
                                     "--content",
                                     GRUBTIDE_SOURCE_CONTENT_DIR,
                                     "--assets",
                                     GRUBTIDE_BUILD_ASSETS_DIR,
                                     "--log",
                                     (dir / "log.txt").string()};
    if (!moment.scene.empty()) {
        args.insert(args.end(), {"--scene", moment.scene});
    }
    args.insert(args.end(), moment.extraArgs.begin(), moment.extraArgs.end());
    engine::Log::SetStderr(false);
    const auto frames = static_cast<std::uint64_t>(moment.frames);
    const engine::RunResult result = grubtide::RunGame(args, [&](engine::RunnerSetup& setup) {
        // Service answers come on other threads; waiting for them after every frame puts each
        // one in the same frame on every machine, so the pictures do not depend on timing.
        auto before = setup.afterFrame;
        setup.afterFrame = [before, frames, &lastFrame](engine::Engine& e) {
            if (before) {
                before(e);
            }
            if (auto* services = grubtide::AccountServices::Of(e)) {
                (void)services->WaitIdle(std::chrono::seconds(10));
            }
            if (lastFrame && e.GetTime().FrameCount() == frames) {
                lastFrame(e);
            }
        };
    });
    if (result.exitCode != engine::kExitOk) {
        *error = "the run of \"" + moment.name + "\" failed: " + result.message;
        return {};
    }
    if (dump != nullptr) {
        *dump = ReadAll(dir / "dump.json");
    }
    auto picture = LoadPng(shot, error);
    return picture ? *picture : Picture{};
}

}  // namespace screens
