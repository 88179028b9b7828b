// Games played headless with the app's own set-up for the tests of run records, their replays
// and their viewer: what the run book recorded, and a careless player's script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameCommandLine.h"
#include "engine/runner/Runner.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"

namespace grubtide::testing {

struct Played {
    std::optional<RunRecord> last;  // the record of the last end panel
    std::vector<RunRecord> newBests;
};

// Plays the game headless with the app's own set-up and keeps what its run book recorded.
inline Played Play(const std::vector<std::string>& extra, const std::string& script,
                   const std::filesystem::path& dir) {
    std::vector<std::string> args = {"--headless", "--pref-dir", (dir / "pref").string()};
    if (!script.empty()) {
        std::ofstream(dir / "script.txt") << script;
        args.push_back("--script");
        args.push_back((dir / "script.txt").string());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    auto played = std::make_shared<Played>();
    const engine::RunResult result = grubtide::RunGame(args, [played](engine::RunnerSetup& setup) {
        setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        auto created = setup.onEngineCreated;
        setup.onEngineCreated = [created, played](engine::Engine& e,
                                                  const engine::RunnerOptions& o) {
            created(e, o);
            grubtide::RunBook::Of(e)->OnNewBest(
                [played](const RunRecord& r) { played->newBests.push_back(r); });
        };
        auto destroying = setup.onEngineDestroying;
        setup.onEngineDestroying = [destroying, played](engine::Engine& e) {
            played->last = grubtide::RunBook::Of(e)->LastRecord();
            destroying(e);
        };
    });
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    return *played;
}

// A careless game from the menu: a drop every 100 frames until the box overflows.
inline std::string CarelessScript(const std::string& modeButton, int drops, int firstFrame = 40) {
    std::ostringstream script;
    script << "5 click Play Button\n10 click " << modeButton << "\n";
    const int xs[] = {300, 540, 780, 420, 660, 360, 720};
    for (int i = 0, frame = firstFrame; i < drops; ++i, frame += 100) {
        script << frame << " down " << xs[i % 7] << " 300\n"
               << frame + 13 << " move " << xs[(i + 3) % 7] << " 310\n"
               << frame + 30 << " up\n";
    }
    return script.str();
}

}  // namespace grubtide::testing
