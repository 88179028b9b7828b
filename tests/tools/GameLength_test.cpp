// The game-length tool: one careless game on the shipped content, replayed; the spread figures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "GameLength.h"

namespace gl = grubtide::gamelength;

namespace {

// Plays whole games through PlayGame on the source content and checks their figures, then the
// arithmetic that summarises such figures. The first test feeds two runs of one spec to Report,
// the second expects an exception for an unknown scene, and the third gives SpreadOf plain numbers
// without playing.
TEST(GameLengthTest, ACarelessGameEndsAndReplaysToTheSameFigures) {
    gl::GameSpec spec;
    spec.contentDir = GRUBTIDE_SOURCE_CONTENT_DIR;
    spec.seed = 3;
    const gl::GameFigures a = gl::PlayGame(spec);
    EXPECT_TRUE(a.ended) << "a game over well within the 30-minute limit";
    EXPECT_GT(a.drops, 20);
    // A drop every 100 frames, the first in frame 1: the game over comes in the last interval.
    EXPECT_NEAR(a.minutes * 3600.0 / 100.0, a.drops, 1.5);
    EXPECT_GT(a.score, 0);
    EXPECT_GE(a.topTier, 5);
    const gl::GameFigures b = gl::PlayGame(spec);
    EXPECT_EQ(b.drops, a.drops);
    // Exact equality on a double: a replay with the same seed gets no tolerance.
    EXPECT_EQ(b.minutes, a.minutes);
    EXPECT_EQ(b.score, a.score);
    const std::string report = gl::Report(gl::Policy::Careless, {a, b});
    EXPECT_NE(report.find("careless: 2 games, 2 ended"), std::string::npos) << report;
    EXPECT_NE(report.find("drops    " + std::to_string(a.drops)), std::string::npos) << report;
}

TEST(GameLengthTest, AGameThatCannotLoadSaysWhy) {
    gl::GameSpec spec;
    spec.contentDir = GRUBTIDE_SOURCE_CONTENT_DIR;
    spec.scene = "No Such Scene";
    EXPECT_THROW((void)gl::PlayGame(spec), std::runtime_error);
}

TEST(GameLengthTest, SpreadIsMedianQuartilesAndRange) {
    struct Case {
        std::vector<double> values;
        gl::Spread expected;
    };
    // Expected values run median, p25, p75, min, max. Quartiles interpolate between sorted
    // neighbours: for 1, 2, 3, 4, p25 lies 0.25 * 3 = 0.75 past the first value, so 1.75. No
    // values give all zeros.
    const Case cases[] = {
        {{}, {0, 0, 0, 0, 0}},
        {{7}, {7, 7, 7, 7, 7}},
        {{4, 1, 3, 2}, {2.5, 1.75, 3.25, 1, 4}},
        {{10, 50, 20, 40, 30}, {30, 20, 40, 10, 50}},
    };
    for (const Case& c : cases) {
        const gl::Spread s = gl::SpreadOf(c.values);
        EXPECT_DOUBLE_EQ(s.median, c.expected.median);
        EXPECT_DOUBLE_EQ(s.p25, c.expected.p25);
        EXPECT_DOUBLE_EQ(s.p75, c.expected.p75);
        EXPECT_DOUBLE_EQ(s.min, c.expected.min);
        EXPECT_DOUBLE_EQ(s.max, c.expected.max);
    }
}

}  // namespace
