// Every control a player can tap is at least 44 x 44 CSS pixels on a phone 390 CSS pixels wide,
// and every text a player reads at least 12 CSS pixels there and 11 on a phone 320 wide: the
// field's 1080 units span the phone's width, so that is 122 units for a control and 37.125 for
// a text's font size (a best-fit label counted at the least it may shrink to).
//
// Each of the player's screens is played headless; the game says which controls a finger could
// press there and which labels nothing covers. The test prints the list it checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Readable.h"
#include "ScreenRun.h"
#include "base/TempDir.h"

namespace screens {
namespace {

constexpr double kField = 1080.0;

// CSS pixels of `units` field units on a phone `cssWide` pixels wide.
double Css(double units, double cssWide) {
    return units * cssWide / kField;
}

TEST(TapAndTextSizesTest, EveryControlAFingerCanPressAndEveryTextAPlayerReadsIsLargeEnough) {
    const base::TempDir temp("sizes");
    int controls = 0;
    int texts = 0;
    std::printf("%-22s %-36s %-7s %s\n", "screen", "object", "kind", "size at 390 (at 320)");
    for (const PlayerScreen& player : PlayerScreens()) {
        const Moment& screen = player.moment;
        SCOPED_TRACE(screen.name);
        std::vector<TapTarget> targets;
        std::vector<Label> labels;
        std::string error;
        (void)ShootScreen(player, temp.Path().string(), &error, [&](engine::Engine& e) {
            targets = TapTargets(e);
            labels = ReadableLabels(e);
        });
        ASSERT_EQ(error, "");
        ASSERT_FALSE(targets.empty()) << "no control a finger could press";
        ASSERT_FALSE(labels.empty()) << "no text to read";
        for (const TapTarget& t : targets) {
            const double w = Css(2.0 * t.rect.half.x, 390.0);
            const double h = Css(2.0 * t.rect.half.y, 390.0);
            std::printf("%-22s %-36s %-7s %.0f x %.0f px\n", screen.name.c_str(), t.object.c_str(),
                        "control", w, h);
            ++controls;
            EXPECT_TRUE(w >= 44.0 - 1e-6 && h >= 44.0 - 1e-6)
                << "\"" << t.object << "\" is " << w << " x " << h
                << " CSS px at 390 wide, under 44 x 44";
        }
        for (const Label& l : labels) {
            const double at390 = Css(l.smallestSize, 390.0);
            const double at320 = Css(l.smallestSize, 320.0);
            std::printf("%-22s %-36s %-7s %.1f px (%.1f px)\n", screen.name.c_str(),
                        l.object.c_str(), "text", at390, at320);
            ++texts;
            EXPECT_GE(at390, 12.0 - 1e-6) << "\"" << l.object << "\" (\"" << l.text << "\")";
            EXPECT_GE(at320, 11.0 - 1e-6) << "\"" << l.object << "\" (\"" << l.text << "\")";
        }
    }
    std::printf("%d controls and %d texts checked\n", controls, texts);
}

}  // namespace
}  // namespace screens
