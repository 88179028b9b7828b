// A headless run draws its last frame with SDL's software renderer when asked for a screenshot:
// no window and no display, and the picture is what the window would show.
#include <gtest/gtest.h>

#include <set>

#include "ScreenRun.h"
#include "base/TempDir.h"

namespace screens {
namespace {

TEST(HeadlessScreenshotTest, DrawsTheLastFrameWithoutAWindow) {
    const base::TempDir temp("shot");
    std::string error;
    // The menu, then the same menu with its play panel open: the picture follows the script.
    const Picture menu = Shoot({"menu", "", "", 5, {}}, temp.Path().string(), &error);
    ASSERT_EQ(error, "");
    const Picture panel =
        Shoot({"panel", "", "2 click Play Button\n", 5, {}}, temp.Path().string(), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(menu.width, 540);
    ASSERT_EQ(menu.height, 960);
    std::set<std::uint32_t> colours;
    for (const Rgba& c : menu.pixels) {
        colours.insert((c.r << 16) | (c.g << 8) | c.b);
    }
    EXPECT_GT(colours.size(), 500u) << "the art and the labels are drawn, not a blank field";
    const Difference d = Compare(menu, panel, 32);
    EXPECT_GT(d.fraction, 0.5) << "the open panel dims the whole menu";
}

}  // namespace
}  // namespace screens
