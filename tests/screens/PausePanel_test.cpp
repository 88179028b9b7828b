// The pause panel at phone size: its lines of text keep apart.
//
// Regression: the tier chart's caption "Two the same make the next one up" sat right under
// "- Tannie", its "up" against the attribution with no gap between the lines.
#include <gtest/gtest.h>

#include "ScreenRun.h"
#include "base/TempDir.h"

namespace screens {
namespace {

// The first and last rows in x0..x1 x y0..y1 with dark (text) pixels; -1, -1 when none.
std::pair<int, int> InkRows(const Picture& p, int x0, int x1, int y0, int y1) {
    std::pair<int, int> rows{-1, -1};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Rgba& c = p.At(x, y);
            if (c.r < 140 && c.g < 120) {
                rows = {rows.first < 0 ? y : rows.first, y};
                break;
            }
        }
    }
    return rows;
}

TEST(PausePanelTest, TheAttributionAndTheChartCaptionKeepApart) {
    const base::TempDir temp("pause");
    std::string error;
    const Picture paused =
        Shoot({"paused", "TestScene", "3 click PauseBtn\n", 40, {}}, temp.Path().string(), &error);
    ASSERT_EQ(error, "");
    // "- Tannie" signs the line inside the speech bubble's lower right (its rim ends at y 240);
    // the caption runs below the bubble, above the chart's first row (y 292).
    const auto tannie = InkRows(paused, 360, 432, 196, 238);
    const auto caption = InkRows(paused, 125, 300, 242, 290);
    ASSERT_GE(tannie.first, 0) << "\"- Tannie\" is drawn";
    ASSERT_GE(caption.first, 0) << "the caption is drawn";
    EXPECT_GE(caption.first - tannie.second, 6) << "rows between the two lines";
}

}  // namespace
}  // namespace screens
