// The pacer holds the target frame rate on screens of any refresh rate, with the jitter of a
// real display's clock, and never bursts after a pause.
#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::FramePacer;

namespace {

// Frames run over ten seconds of refreshes at hz, each up to jitterMs early or late.
int FramesIn10s(double hz, int target, double jitterMs) {
    FramePacer pacer;
    int frames = 0;
    const double period = 1000.0 / hz;
    for (int i = 0; i * period < 10000.0; ++i) {
        const double wobble = jitterMs * std::sin(i * 1.7);  // early and late, unevenly
        frames += pacer.Due(i * period + wobble, target) ? 1 : 0;
    }
    return frames;
}

TEST(FramePacer, HoldsTheTargetOnEveryRefreshRate) {
    struct Case {
        double hz;
        int target;
        int frames;  // in ten seconds
    };
    const Case cases[] = {
        {60, 60, 600},    {120, 60, 600}, {90, 60, 600}, {144, 60, 600}, {240, 60, 600},
        {59.94, 60, 599}, {30, 60, 300},  {60, 30, 300}, {120, 0, 600},  {75, 60, 600},
    };
    for (const Case& c : cases) {
        for (double jitter : {0.0, 1.5}) {
            const int got = FramesIn10s(c.hz, c.target, jitter);
            EXPECT_NEAR(got, c.frames, c.frames / 100 + 1)
                << c.hz << " Hz, target " << c.target << ", jitter " << jitter << " ms";
        }
    }
}

TEST(FramePacer, NoRefreshRunsTwoFramesInOnePeriod) {
    // On a 120 Hz screen consecutive refreshes never both run a frame.
    FramePacer pacer;
    bool last = false;
    for (int i = 0; i < 1200; ++i) {
        const bool due = pacer.Due(i * (1000.0 / 120) + 0.9 * std::sin(i * 2.3), 60);
        EXPECT_FALSE(due && last) << "refresh " << i;
        last = due;
    }
}

TEST(FramePacer, AfterAPauseRunsAtOnceWithoutCatchingUp) {
    FramePacer pacer;
    EXPECT_TRUE(pacer.Due(0, 60));
    EXPECT_TRUE(pacer.Due(16.7, 60));
    // Two seconds without refreshes (a hidden tab, a long load), then refreshes at 60 Hz.
    EXPECT_TRUE(pacer.Due(2000, 60));
    EXPECT_FALSE(pacer.Due(2001, 60));
    EXPECT_TRUE(pacer.Due(2016.7, 60));
    // Reset: the next refresh runs one whenever it comes.
    pacer.Reset();
    EXPECT_TRUE(pacer.Due(2018, 60));
}

}  // namespace
