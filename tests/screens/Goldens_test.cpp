// Golden pictures of the moments a player sees most, each played headless from a script and
// drawn by SDL's software renderer, so every machine draws the same pixels. A picture is kept
// at half size in tests/screens/goldens/<moment>.png and compared within a tolerance; when it
// differs, failures/<moment>.png in the build's tests/screens folder holds the picture, the
// golden and where they differ, side by side.
//
// After a change that is meant to alter a screen, look at the failure pictures, then draw the
// goldens anew with scripts/update-goldens (it sets GRUBTIDE_UPDATE_GOLDENS=1) and look at the
// new ones before committing them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScreenRun.h"
#include "base/TempDir.h"

namespace screens {
namespace {

namespace fs = std::filesystem;

// Antialiased edges and glyphs may shift by a fraction of a pixel between builds of the
// libraries; a moved panel, a missing label or a wrong colour changes far more than this.
constexpr int kChannelTolerance = 40;      // of 255, per channel, at half size
constexpr double kDifferingShare = 0.002;  // of all pixels (about 260 of 270 x 480)

// What the last frame's state dump must show for the moment to be the one it names, so a
// script that no longer reaches its moment fails here rather than being drawn into a golden.
struct Shows {
    std::string what;
    std::function<bool(const nlohmann::json& dump)> holds;
};

// Whether some object of the dump named `name` satisfies `test`.
bool AnyNamed(const nlohmann::json& dump, const std::string& name,
              const std::function<bool(const nlohmann::json&)>& test) {
    for (const nlohmann::json& object : dump.at("objects")) {
        if (object.at("name") == name && test(object)) {
            return true;
        }
    }
    return false;
}
Shows Active(const std::string& name) {
    return {"an active \"" + name + "\"", [name](const nlohmann::json& dump) {
                return AnyNamed(dump, name, [](const nlohmann::json& object) {
                    return object.at("active") == true;
                });
            }};
}
Shows State(const std::string& key, const nlohmann::json& value) {
    return {"state " + key + " = " + value.dump(), [key, value](const nlohmann::json& dump) {
                const nlohmann::json& state = dump.at("state");
                return state.contains(key) && state.at(key) == value;
            }};
}
// An object still growing in: scaled from `low` up to, not including, `high`.
Shows Growing(const std::string& name, double low, double high) {
    return {"\"" + name + "\" scaled from " + std::to_string(low) + " to " + std::to_string(high),
            [=](const nlohmann::json& dump) {
                return AnyNamed(dump, name, [=](const nlohmann::json& object) {
                    const double scale = object.at("scale");
                    return scale >= low && scale < high;
                });
            }};
}

struct GoldenMoment {
    Moment moment;
    std::vector<Shows> shows;
};

std::vector<GoldenMoment> Moments() {
    return {
        {{"menu", "", "", 30, {}}, {Active("Play Button")}},
        // Thirty drops, then four seconds without one: the pile rests.
        {{"pile", "TestScene", DropScript(30), 3240, {}},
         {State("drops", 30), State("ended", false)}},
        // Two foods dropped on one spot merge at frame 180; six frames on, the new one is still
        // growing in, with its burst and points.
        {{"merge", "TestScene", DropScript(2), 186, {}},
         {Active("Points"), Growing("Food 2(Clone)", 0.1, 0.9)}},
        // Drops until the pile is over the lid (about frame 14400); the panel has long arrived.
        {{"end", "TestScene", DropScript(280), 30000, {}},
         {State("ended", true), Active("Lose Panel")}},
        {{"pause", "TestScene", "3 click PauseBtn\n", 40, {}},
         {State("isPaused", true), Active("Pause Panel")}},
        // Two scores posted from the test tools (developers' only), then the board.
        {{"leaderboard",
          "",
          "2 click Credits Button\n4 click Test Tools Button\n6 click Post Score Button\n"
          "8 click Post Score Button\n10 click Close Test Button\n12 click Leaderboard Button\n",
          70,
          {"--developer"}},
         {Active("Leaderboard Panel")}},
        {{"settings", "", "2 click Settings Button\n", 30, {}}, {Active("Settings Panel")}},
    };
}

TEST(GoldensTest, EveryMomentLooksAsItsGolden) {
    const bool update = std::getenv("GRUBTIDE_UPDATE_GOLDENS") != nullptr;
    const base::TempDir temp("goldens");
    const fs::path goldens = GRUBTIDE_GOLDEN_DIR;
    const fs::path failures = GRUBTIDE_SCREEN_FAILURES_DIR;
    for (const GoldenMoment& g : Moments()) {
        const std::string& name = g.moment.name;
        SCOPED_TRACE(name);
        std::string error;
        std::string dump;
        const Picture full = Shoot(g.moment, temp.Path().string(), &error, &dump);
        ASSERT_EQ(error, "");
        const nlohmann::json parsed = nlohmann::json::parse(dump);
        for (const Shows& shows : g.shows) {
            ASSERT_TRUE(shows.holds(parsed))
                << "the script no longer reaches the moment \"" << name << "\": its last frame "
                << "lacks " << shows.what;
        }
        const Picture shot = Shrink(full, 2);
        const fs::path golden = goldens / (name + ".png");
        if (update) {
            fs::create_directories(goldens);
            ASSERT_TRUE(SavePng(shot, golden.string(), &error)) << error;
            std::cout << "drew " << golden.string() << "\n";
            continue;
        }
        const auto expected = LoadPng(golden.string(), &error);
        const Difference d = expected ? Compare(shot, *expected, kChannelTolerance) : Difference{};
        if (expected && d.sameSize && d.fraction <= kDifferingShare) {
            continue;
        }
        fs::create_directories(failures);
        const fs::path side = failures / (name + ".png");
        ASSERT_TRUE(SavePng(expected ? SideBySide(shot, *expected, kChannelTolerance) : shot,
                            side.string(), &error))
            << error;
        ADD_FAILURE() << (expected ? "differs from its golden in " + std::to_string(d.differing) +
                                         " pixels (" + std::to_string(100.0 * d.fraction) + "%)"
                                   : "has no golden: " + error)
                      << "; see " << side.string()
                      << " (picture, golden, difference); scripts/update-goldens draws them anew";
    }
}

}  // namespace
}  // namespace screens
