// The short soak: the bot plays 30 000 frames (about eight minutes of game time) from
// the menu through the modes, as `grubtide --headless --bot` does, twice with one seed. The long
// one, a million frames under the sanitizers, is tools/soak/soak.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "GameCommandLine.h"
#include "base/TempDir.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "engine/settings/Settings.h"
#include "game/AppSetup.h"
#include "game/flow/GameManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 30'000;
constexpr const char* kSeed = "7";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GameStart {
    std::string scene;
    int sceneObjects = 0;
    int kept = 0;
};

class SoakTest : public ::testing::Test {
protected:
    SoakTest() : dir(base::MakeTempDir("soak")) { engine::Log::SetStderr(false); }
    ~SoakTest() override { fs::remove_all(dir); }

    // One bot run in its own folder, with a fresh preference folder.
    engine::RunResult BotRun(const std::string& tag) {
        const fs::path out = dir / tag;
        fs::create_directories(out);
        const std::vector<std::string> args = {"--headless", "--bot",
                                               "--seed",     kSeed,
                                               "--frames",   std::to_string(kFrames),
                                               "--log",      (out / "log.txt").string(),
                                               "--dump",     (out / "dump.json").string(),
                                               "--pref-dir", (out / "pref").string()};
        return grubtide::RunGame(args, [](engine::RunnerSetup& setup) {
            setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        });
    }

    fs::path dir;
};

TEST_F(SoakTest, TheBotPlaysEveryModeWithoutGrowthKeepsTheBestScoreAndReplaysExactly) {
    const engine::RunResult first = BotRun("a");
    ASSERT_EQ(first.exitCode, engine::kExitOk) << first.message;
    const std::string log = ReadAll(dir / "a" / "log.txt");
    EXPECT_EQ(log.find("error: Bot: "), std::string::npos);

    // The start of every game: the play scene's own objects and those kept across loads.
    const std::regex gameLine(
        R"re(info: Bot: game \d+ in "([^"]+)": (\d+) scene objects, (\d+) kept, \d+ kB resident)re");
    std::vector<GameStart> games;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), gameLine);
         it != std::sregex_iterator(); ++it) {
        games.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3])});
    }
    ASSERT_GE(games.size(), 5u);
    std::map<std::string, int> sceneObjects;
    int keptChanges = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i + 1) + " in " + games[i].scene);
        // A new game starts from the scene file alone: nothing of the last game is left.
        const auto [seen, fresh] = sceneObjects.emplace(games[i].scene, games[i].sceneObjects);
        EXPECT_EQ(games[i].sceneObjects, seen->second);
        if (i > 0 && games[i].kept != games[i - 1].kept) {
            ++keptChanges;
            // Kept objects only ever grow once: the test ad views are built on first use.
            EXPECT_GT(games[i].kept, games[i - 1].kept);
        }
    }
    EXPECT_LE(keptChanges, 2);
    EXPECT_EQ(sceneObjects.size(), 3u) << "games in every play scene";

    // The stored high score of each mode is the best score the bot saw there.
    const std::regex bestLine(R"re(info: Bot: best score in "([^"]+)": (\d+), stored \d+)re");
    const engine::Settings stored((dir / "a" / "pref").string(), grubtide::GameIdentity().name);
    int scenesWithScores = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), bestLine);
         it != std::sregex_iterator(); ++it) {
        const std::string scene = (*it)[1];
        const int best = std::stoi((*it)[2]);
        const auto key = grubtide::GameManager::HighScoreKey(scene);
        ASSERT_TRUE(key.has_value()) << scene;
        EXPECT_EQ(stored.GetInt(*key, 0), best) << scene;
        scenesWithScores += best > 0 ? 1 : 0;
    }
    EXPECT_EQ(scenesWithScores, 3);

    // The same seed replays the same run, accounts and ads included.
    const engine::RunResult second = BotRun("b");
    ASSERT_EQ(second.exitCode, engine::kExitOk) << second.message;
    const std::string dump = ReadAll(dir / "a" / "dump.json");
    EXPECT_FALSE(dump.empty());
    EXPECT_EQ(dump, ReadAll(dir / "b" / "dump.json"));
}

}  // namespace
