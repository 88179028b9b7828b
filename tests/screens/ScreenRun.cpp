/*
 * Turns a description of a moment into a picture by running the game inside the test process.
 * PlayerScreens() builds the table of moments, ShootScreen() plays a screen's preparation and then
 * the screen itself, and both runs go through Shoot(), which writes the input script, calls the
 * game with command line arguments and loads the screenshot it leaves. The runs share state only
 * through the folder named after the moment, so a preparation must carry the same name as the
 * screen it prepares.
 */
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

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Each drop is a press, a move three frames later and a release three frames after that. The first
// is "5 down 540 600", "8 move 540 600", "11 up", and the second starts at frame 105 with x 470. A
// count of zero gives an empty script.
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

std::vector<PlayerScreen> PlayerScreens() {
    const std::string signUp = "2 click Account Button\n3 click SignUp Tab Button\n";
    const std::string signedIn = signUp +
                                 "4 text Email Input = ann@example.com\n"
                                 "4 text Username Input = Ann\n"
                                 "4 text Password Input = correct horse\n"
                                 "4 text CPassword Input = correct horse\n"
                                 "5 click SignUp Button\n";
    // A moment's last input has to come before its frame count. For "end", the last of 280 drops
    // starts at frame 5 + 100 * 279 = 27905 and is released at 27911, within the 30000 frames.
    // Names double as folder names, so two moments that must not share preferences need different
    // ones.
    const std::vector<Moment> moments = {
        {"menu", "", "", 30, {}},
        {"modes", "", "2 click Play Button\n", 30, {}},
        {"credits", "", "2 click Credits Button\n", 30, {}},
        {"settings", "", "2 click Settings Button\n", 30, {}},
        {"login", "", "2 click Account Button\n", 30, {}},
        // The errors of an empty sign-up, every field's at once.
        {"signup", "", signUp + "4 click SignUp Button\n", 30, {}},
        {"signed in", "", signedIn, 30, {}},
        {"connection details",
         "",
         "2 click Account Button\n3 click Connection Details Button\n",
         30,
         {}},
        {"leaderboard", "", "2 click Leaderboard Button\n", 60, {}},
        {"endless", "TestScene", "", 30, {}},
        {"pizza", "TestScene 1", "", 30, {}},
        {"braai", "TestScene 2", "", 30, {}},
        {"pause", "TestScene", "3 click PauseBtn\n", 40, {}},
        {"restart question",
         "TestScene",
         "3 click PauseBtn\n40 click Pause Restart Button\n",
         50,
         {}},
        {"end", "TestScene", DropScript(280), 30000, {}},
        {"pause settings",
         "TestScene",
         "3 click PauseBtn\n40 click Pause Settings Button\n",
         70,
         {}},
    };
    std::vector<PlayerScreen> screens;
    for (const Moment& m : moments) {
        screens.push_back({m, std::nullopt});
    }
    // The first run drops three foods, the last released at frame 211, and stops at frame 400 in
    // the play scene. The second starts at the menu and finds the save because both are called
    // "saved game".
    screens.push_back({{"saved game", "", "", 30, {}},
                       Moment{"saved game", "TestScene", DropScript(3), 400, {}}});
    // The board with a row: a score posted first from the developer tools.
    screens.push_back({{"scores", "", "2 click Leaderboard Button\n", 60, {}},
                       Moment{"scores",
                              "",
                              "2 click Credits Button\n4 click Test Tools Button\n"
                              "6 click Post Score Button\n",
                              30,
                              {"--developer"}}});
    return screens;
}

Picture ShootScreen(const PlayerScreen& screen, const std::string& workDir, std::string* error,
                    const std::function<void(engine::Engine&)>& lastFrame) {
    // A width of zero is how Shoot() reports failure, and *error is then already set. The
    // preparation gets no lastFrame, so the callback sees only the screen itself.
    if (screen.before && Shoot(*screen.before, workDir, error).width == 0) {
        return {};
    }
    return Shoot(screen.moment, workDir, error, nullptr, lastFrame);
}

// `error` must not be null, as a failed run writes to it unchecked, while `dump` and `lastFrame`
// are optional. Nothing in the folder is deleted first, which is what lets a second moment of the
// same name find the preferences of the first.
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
    // These unnamed streams are closed at the end of their statement, so the files are complete on
    // disk before the game reads them.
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
        // The hook that was set before is copied into the new one, since this assignment replaces
        // it, and it still runs first. `lastFrame` can be held by reference because it outlives
        // the call to RunGame().
        setup.afterFrame = [before, frames, &lastFrame](engine::Engine& e) {
            if (before) {
                before(e);
            }
            // The wait is limited to ten seconds and its result is dropped, so a slow service
            // delays a frame but does not fail the run here.
            if (auto* services = grubtide::AccountServices::Of(e)) {
                (void)services->WaitIdle(std::chrono::seconds(10));
            }
            // Comes after the wait, so the callback sees the state once the services have had
            // their time to answer.
            if (lastFrame && e.GetTime().FrameCount() == frames) {
                lastFrame(e);
            }
        };
    });
    // Checked before the files are read: a preparation run leaves its own shot.png and dump.json
    // in the same folder, and these could otherwise pass for the results of this run.
    if (result.exitCode != engine::kExitOk) {
        *error = "the run of \"" + moment.name + "\" failed: " + result.message;
        return {};
    }
    if (dump != nullptr) {
        *dump = ReadAll(dir / "dump.json");
    }
    // A screenshot that cannot be loaded also gives an empty picture, so callers have one sign of
    // failure to test.
    auto picture = LoadPng(shot, error);
    return picture ? *picture : Picture{};
}

}  // namespace screens
