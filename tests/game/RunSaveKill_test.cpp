// The game killed with SIGKILL at a random moment of bot play, again and again: the save it
// leaves is always whole, and the next start's Continue puts back exactly what it holds. (That
// the game goes on from there as the game left would: RunSaveTest.)
// GRUBTIDE_RUN_KILL_ROUNDS sets the number of kills (a long soak: 200).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameCommandLine.h"
#include "base/TempDir.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/GameComponents.h"
#include "game/flow/SavedRun.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the real game binary playing by itself; returns its process id.
pid_t StartBot(const fs::path& prefs, int seed) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string seedText = std::to_string(seed);
        const std::string prefText = prefs.string();
        execl(GRUBTIDE_GAME_BINARY, GRUBTIDE_GAME_BINARY, "--headless", "--bot", "--seed",
              seedText.c_str(), "--frames", "100000000", "--pref-dir", prefText.c_str(),
              "--content", GRUBTIDE_SOURCE_CONTENT_DIR, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int Rounds() {
    const char* env = std::getenv("GRUBTIDE_RUN_KILL_ROUNDS");
    return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 6;
}

TEST(RunSaveKillTest, AKillAnywhereLeavesAWholeSaveThatContinuesWhereItWas) {
    engine::Log::SetStderr(false);
    // The content the saves are checked against, loaded as the game loads it.
    const base::TempDir loaderPrefs("runkill-loader");
    engine::EngineConfig config;
    config.prefDir = loaderPrefs.Path().string();
    engine::Engine loader(config);
    grubtide::RegisterGameComponents(loader.Registry());
    std::string error;
    const auto content =
        engine::Content::Load(GRUBTIDE_SOURCE_CONTENT_DIR, loader.Registry(), &error);
    ASSERT_NE(content, nullptr) << error;
    std::mt19937 rng(20240518);
    int withSave = 0;
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const base::TempDir temp("runkill");
        const fs::path prefs = temp.Path() / "prefs";
        fs::create_directories(prefs);
        const pid_t bot = StartBot(prefs, round + 1);
        ASSERT_GT(bot, 0);
        usleep(std::uniform_int_distribution<unsigned>(400'000, 2'500'000)(rng));
        kill(bot, SIGKILL);
        int status = 0;
        waitpid(bot, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the bot ended on its own: " << status;

        const fs::path runFile = prefs / grubtide::SavedRun::kFileName;
        std::optional<grubtide::SavedRun> saved;
        if (fs::exists(runFile)) {
            std::string why;
            saved = grubtide::DecodeSavedRun(Read(runFile), *content, "grubtide", &why);
            ASSERT_TRUE(saved) << "a kill left a save that is not whole: " << why;
            ++withSave;
        }

        // The next start: Continue at the first frame; the dump shows the game just restored.
        std::ofstream(temp.Path() / "continue.txt") << "1 click Continue Button\n";
        const std::vector<std::string> args = {"--headless",
                                               "--frames",
                                               "2",
                                               "--script",
                                               (temp.Path() / "continue.txt").string(),
                                               "--pref-dir",
                                               prefs.string(),
                                               "--dump",
                                               (temp.Path() / "dump.json").string(),
                                               "--content",
                                               GRUBTIDE_SOURCE_CONTENT_DIR};
        // Time stands still once the play scene is there, so the dump shows the restore itself,
        // before any physics step moves what it put back.
        const auto freezeInPlay = [](engine::RunnerSetup& setup) {
            setup.afterFrame = [](engine::Engine& e) {
                if (e.ActiveScene().name != "MenuScene") {
                    e.GetTime().SetTimeScale(0.0);
                }
            };
        };
        ASSERT_EQ(grubtide::RunGame(args, freezeInPlay).exitCode, 0);
        const auto dump = nlohmann::json::parse(Read(temp.Path() / "dump.json"));
        if (!saved) {
            EXPECT_EQ(dump["scene"], "MenuScene") << "no save: no Continue to press";
            continue;
        }
        ASSERT_EQ(dump["scene"], saved->scene);
        ASSERT_EQ(dump["timeScale"], 0.0) << "the restore's frame ran a physics step";
        const auto& state = dump["state"];
        EXPECT_EQ(state["score"], saved->score);
        EXPECT_EQ(state["queue"].get<std::vector<std::string>>(), saved->queue);
        EXPECT_NEAR(state["currentTntScore"].get<double>(), saved->tntCharge, 1e-3);
        EXPECT_NEAR(state["currentRandomScore"].get<double>(), saved->randomCharge, 1e-3);
        EXPECT_NEAR(state["currentUpgradeScore"].get<double>(), saved->upgradeCharge, 1e-3);
        if (saved->heartsMode == state["diableAd"].get<bool>()) {
            EXPECT_EQ(state["hearts"], saved->hearts);
        }
        // The dropper and every body exactly where the save had them (to the dump's three
        // decimals). Only an armed bomb acts without a physics step: it may blast up to four
        // foods in the restore's frame, as it would have in the game left. (The restore itself
        // is exact: RunSaveTest.AGamePutBackIsTheGameThatWasSaved.)
        constexpr double kExact = 2e-3;
        bool dropperFound = false;
        for (const auto& o : dump["objects"]) {
            if (o["name"] == "Capsule") {
                dropperFound = true;
                EXPECT_NEAR(o["x"].get<double>(), saved->dropperX, kExact)
                    << "the dropper is not where the save had it";
            }
        }
        EXPECT_TRUE(dropperFound);
        int mayGo = 0;
        for (const grubtide::SavedBody& b : saved->bodies) {
            mayGo += b.armed ? 4 : 0;
        }
        std::vector<bool> used(dump["objects"].size(), false);
        int missing = 0;
        std::ostringstream notBack;
        for (const grubtide::SavedBody& b : saved->bodies) {
            bool found = false;
            for (size_t i = 0; i < used.size() && !found; ++i) {
                const auto& o = dump["objects"][i];
                if (!used[i] && o["active"] == true && o["name"] == b.templateName + "(Clone)" &&
                    std::abs(o["x"].get<double>() - b.x) <= kExact &&
                    std::abs(o["y"].get<double>() - b.y) <= kExact &&
                    std::abs(o["scale"].get<double>() - b.scale) <= kExact) {
                    used[i] = found = true;
                }
            }
            if (!found) {
                ++missing;
                notBack << "\n  " << b.templateName << " at " << b.x << ", " << b.y << " scale "
                        << b.scale;
            }
        }
        EXPECT_LE(missing, mayGo) << missing << " of " << saved->bodies.size()
                                  << " saved bodies are not where the save put them:"
                                  << notBack.str();
    }
    RecordProperty("roundsWithASave", withSave);
    EXPECT_GT(withSave, 0) << "no kill came during a game: the test saw nothing restored";
}

}  // namespace
