// A scripted headless game of the endless scene through the real runner: foods drop, merge and
// score, the device log carries the game's lines, and the same seed replays the same game.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "GameCommandLine.h"
#include "base/TempDir.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"

namespace {

// Plays one scripted game twice through the app's own command line and compares what the runs
// leave on disk. The fixture writes a single input script into a fresh temporary folder; Play runs
// it with a fixed seed and puts a dump, a log and a preference folder there, named by its tag.
// Read then brings those files back whole for parsing, searching and exact comparison.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HeadlessGameTest : public ::testing::Test {
protected:
    HeadlessGameTest() : dir(base::MakeTempDir("headless").string()) {
        engine::Log::SetStderr(false);
        // A drop every 100 frames, sweeping across the container.
        std::ofstream script(dir + "/drops.txt");
        const int xs[] = {300, 420, 540, 660, 780, 360, 480, 600, 720, 540};
        for (int i = 0; i < 24; ++i) {
            // A press at frame 10 + 100i lifts 20 frames later: i = 13 gives down at 1310 at x
            // 660, up at 1330. The last lift is at frame 2330, so the 2600 frames of a run leave
            // 270 for the final food to fall and merge.
            script << 10 + 100 * i << " down " << xs[i % 10] << " 600\n" << 30 + 100 * i << " up\n";
        }
    }
    ~HeadlessGameTest() override { std::filesystem::remove_all(dir); }

    // The tag is the only thing that differs between runs. It also names the preference folder, so
    // a new tag starts without what an earlier run saved; reusing one would carry that over and
    // could change the replay.
    engine::RunResult Play(const std::string& tag) {
        // The app\'s own set-up: game components and the embedded, offline services.
        const std::vector<std::string> args = {"--headless",
                                               "--scene",
                                               "TestScene",
                                               "--seed",
                                               "3",
                                               "--frames",
                                               "2600",
                                               "--script",
                                               dir + "/drops.txt",
                                               "--dump",
                                               dir + "/" + tag + ".json",
                                               "--log",
                                               dir + "/" + tag + ".log",
                                               "--pref-dir",
                                               dir + "/" + tag,
                                               "--content",
                                               GRUBTIDE_SOURCE_CONTENT_DIR};
        return grubtide::RunGame(args);
    }

    std::string dir;
};

TEST_F(HeadlessGameTest, ScriptedDropsMergeAndScoreAndReplayExactly) {
    ASSERT_EQ(Play("a").exitCode, engine::kExitOk);
    const auto dump = nlohmann::json::parse(Read(dir + "/a.json"));
    EXPECT_GT(dump["state"]["score"].get<int>(), 100);
    const std::string log = Read(dir + "/a.log");
    // The closing newline pins the whole value, so a scale of 1110 would not pass for 111.
    for (const char* line : {"info: Adding food at index: 0\n", "info: Adding food at index: 2\n",
                             "info: First contact with: Floor\n", "info: new food scale: 111\n",
                             "info: Starting to unload unused assets.\n",
                             "info: Unused assets unloaded successfully.\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_NE(log.find("info: item count: "), std::string::npos);
    ASSERT_EQ(Play("b").exitCode, engine::kExitOk);
    // Compared byte for byte, so a clock time or a tagged path in either file would break this.
    EXPECT_EQ(Read(dir + "/a.json"), Read(dir + "/b.json"));
    EXPECT_EQ(log, Read(dir + "/b.log"));
}

}  // namespace
