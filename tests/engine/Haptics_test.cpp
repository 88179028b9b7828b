// Vibrations reach the backend whole, unless switched off or under reduced motion; without a
// backend they are only counted.
#include "engine/audio/Haptics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A recording backend takes the place of a real motor, and one test drives Haptics through all
// four combinations of the enabled switch and the reduced-motion flag. The recorder keeps its
// patterns for the whole test, so each case compares the size before and after its own Play.
class Motor final : public engine::HapticsBackend {
public:
    std::vector<std::vector<int>> felt;
    void Vibrate(std::span<const int> pattern) override {
        felt.emplace_back(pattern.begin(), pattern.end());
    }
};

TEST(Haptics, PatternsReachTheMotorUnlessSwitchedOffOrUnderReducedMotion) {
    engine::Haptics haptics;
    haptics.Play(engine::Haptics::kTick, false);  // no motor: counted only
    Motor motor;
    haptics.SetBackend(&motor);
    struct Case {
        bool enabled;
        bool reduceMotion;
        bool felt;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false},
                         Case{true, true, false}, Case{false, true, false}}) {
        haptics.SetEnabled(c.enabled);
        const size_t before = motor.felt.size();
        haptics.Play(engine::Haptics::kBuzz, c.reduceMotion);
        EXPECT_EQ(motor.felt.size(), before + (c.felt ? 1 : 0))
            << "enabled " << c.enabled << ", reduced motion " << c.reduceMotion;
    }
    ASSERT_EQ(motor.felt.size(), 1u);
    EXPECT_EQ(motor.felt[0],
              std::vector<int>(engine::Haptics::kBuzz.begin(), engine::Haptics::kBuzz.end()));
    // Two plays count: the tick made without a motor and the one buzz that was felt. The three
    // suppressed plays add nothing.
    EXPECT_EQ(haptics.Played(), 2);
}

}  // namespace
