// The background music: sixteen seconds that loop without a seam, clearly audible and under the
// effects' loudness, the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MusicLoop.h"
#include "SoundBank.h"

namespace {

TEST(MusicLoopTest, LoopsWithoutASeamUnderTheEffects) {
    const std::vector<std::int16_t> music = artgen::SynthesizeMusic();
    ASSERT_EQ(music.size(), static_cast<size_t>(artgen::kMusicSeconds * artgen::kSampleRate));
    int peak = 0;
    double energy = 0.0;
    std::vector<int> steps;  // from each sample to the next, inside the loop
    for (size_t i = 0; i < music.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(music[i])));
        if (i > 0) {
            steps.push_back(std::abs(music[i] - music[i - 1]));
        }
        energy += static_cast<double>(music[i]) * music[i];
    }
    std::sort(steps.begin(), steps.end());
    const int ordinaryStep = steps[steps.size() * 99 / 100];
    EXPECT_NEAR(peak, 32767 / 2, 64) << "half the effects' loudness at most";
    EXPECT_GT(std::sqrt(energy / static_cast<double>(music.size())), 32767 * 0.04)
        << "not nearly silent";
    const int seam = std::abs(music.front() - music.back());
    EXPECT_LE(seam, ordinaryStep) << "the step from the end round to the start is an ordinary one";
    EXPECT_EQ(artgen::SynthesizeMusic(), music);
}

}  // namespace
