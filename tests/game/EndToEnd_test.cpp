// One whole session through the game's runner, as the executable runs it headless: the menu, a
// mode, a game played to its end, continue, a second loss, retry; then what the device kept.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameCommandLine.h"
#include "base/TempDir.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "engine/settings/Settings.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Index of the first line equal to text at or after from, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (lines[static_cast<size_t>(i)] == text) {
            return i;
        }
    }
    return -1;
}

TEST(EndToEndTest, MenuModeLoseContinueLoseAgainRetryKeepsTheHighScore) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("e2e");
    const fs::path& dir = temp.Path();

    // Frames are 1/60 s. A careless drop every 100 frames, the touch held 30, fills the box
    // until a game over (about 130 drops); the drops after it, on the frozen end panel, do
    // nothing: the finger goes down high above the container, clear of the panel's buttons. A
    // continue, and the box, nearly full, overflows again soon.
    std::ostringstream script;
    script << "5 click Play Button\n"
              "10 click Endless Button\n";
    const int xs[] = {300, 540, 780, 420, 660, 360, 720};
    int frame = 40;
    auto drops = [&](int n) {
        for (int i = 0; i < n; ++i, frame += 100) {
            script << frame << " down " << xs[i % 7] << " 300\n" << frame + 30 << " up\n";
        }
    };
    drops(200);
    script << frame << " click Lose Continue Button\n";
    frame += 100;
    drops(60);
    script << frame + 500 << " click Lose Retry Button\n";
    const int frames = frame + 600;
    { std::ofstream(dir / "script.txt") << script.str(); }

    // The app\'s own set-up: game components and the embedded, offline services.

    const std::vector<std::string> args = {"--headless",
                                           "--frames",
                                           std::to_string(frames),
                                           "--script",
                                           (dir / "script.txt").string(),
                                           "--log",
                                           (dir / "log.txt").string(),
                                           "--dump",
                                           (dir / "dump.json").string(),
                                           "--pref-dir",
                                           (dir / "pref").string()};
    const engine::RunResult result = grubtide::RunGame(args, [](engine::RunnerSetup& setup) {
        setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    });
    ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;

    const std::vector<std::string> log = ReadLines(dir / "log.txt");
    ASSERT_FALSE(log.empty());
    // No warnings: every scripted click found its button shown and enabled.
    for (const std::string& line : log) {
        EXPECT_FALSE(line.starts_with("warning:") || line.starts_with("error:")) << line;
    }
    // A game over is logged right after the final score: by the lid, or by the boundary.
    auto lossAfter = [&](int from) {
        int first = -1;
        for (const char* line :
             {"info: Game over - Height limit ", "info: You Lose", "info: You Win"}) {
            if (const int at = Find(log, line, from); at > 0 && (first < 0 || at < first)) {
                first = at;
            }
        }
        return first;
    };
    auto scoreBefore = [&](int loss) {
        const std::string line = log[static_cast<size_t>(loss - 1)];
        EXPECT_TRUE(line.starts_with("info: ")) << line;
        return std::stoi(line.substr(6));
    };
    const int firstLoss = lossAfter(0);
    ASSERT_GT(firstLoss, 0);
    const int firstScore = scoreBefore(firstLoss);
    EXPECT_GT(firstScore, 0);
    // The continue is free, and the game goes on with its score.
    const int resumed = Find(log, "info: score: " + std::to_string(firstScore), firstLoss);
    ASSERT_GT(resumed, firstLoss);

    // Second loss: the line before it is the final score.
    const int secondLoss = lossAfter(resumed);
    ASSERT_GT(secondLoss, resumed);
    const int finalScore = scoreBefore(secondLoss);
    EXPECT_GE(finalScore, firstScore);

    // Retry rebuilt the scene (a fresh queue), and quitting reported what was stored.
    EXPECT_GT(Find(log, "info: Adding food at index: 0", secondLoss), secondLoss);
    const int closed = Find(log, "info: High Score: " + std::to_string(finalScore), secondLoss);
    EXPECT_GT(closed, 0);
    // The quit line follows; the leaderboard's report of the new best may land anywhere after
    // the loss, since its completion is logged on the service's own thread.
    EXPECT_GT(Find(log, "info: game quited", closed), closed);

    const engine::Settings stored((dir / "pref").string(), grubtide::GameIdentity().name);
    EXPECT_EQ(stored.GetInt("High Score Test", -1), finalScore);
    EXPECT_EQ(stored.Values().size(), 1u);

    nlohmann::json dump;
    std::ifstream(dir / "dump.json") >> dump;
    EXPECT_EQ(dump["scene"], "TestScene");
    EXPECT_EQ(dump["timeScale"], 1.0);
    EXPECT_EQ(dump["state"]["score"], 0) << "a fresh game after retry";
    EXPECT_EQ(dump["state"]["ended"], false);
}

}  // namespace
